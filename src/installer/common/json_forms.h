// Every JSON text the system writes goes through these forms, so no caller formats JSON by hand.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tavimor {

using Json = nlohmann::ordered_json;

// Report files and last-error.json: two-space indent, ASCII only, one final newline.
std::string report_text(const Json& value);
// Proof files of an installation: as a report, without the final newline.
std::string proof_text(const Json& value);
// Files sent to the clock: one line, separators ", " and ": ", ASCII only.
std::string compact_text(const Json& value);
// Requests to the clock app: one line, separators ", " and ": ", UTF-8 as is.
std::string request_body(const Json& value);

// Parses outside bytes; an empty optional when they are not JSON (invalid UTF-8 included).
std::optional<Json> parse_json(std::string_view bytes);

}  // namespace tavimor

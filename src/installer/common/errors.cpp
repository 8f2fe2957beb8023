/*
 * Keeps HTTP answer headers as name/value pairs in arrival order, with case-insensitive lookup,
 * and builds the HttpError message from the status.
 */
#include "common/errors.h"

#include <algorithm>
#include <cctype>

namespace tavimor {

namespace {

bool same_name(std::string_view a, std::string_view b) {
  // The parameters convert each char to unsigned char, which keeps tolower defined for bytes above
  // 127. std::ranges::equal fails on names of different length.
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

}  // namespace

void HttpHeaders::add(std::string name, std::string value) {
  entries_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> HttpHeaders::get(std::string_view name) const {
  for (const auto& [key, value] : entries_) {
    // Duplicate names are all kept, and the first in arrival order wins: two "Set-Cookie" entries
    // yield the first one's value.
    if (same_name(key, name)) return value;
  }
  return std::nullopt;
}

HttpError::HttpError(int status, HttpHeaders headers)
    : std::runtime_error("HTTP error " + std::to_string(status)),
      status_(status),
      headers_(std::move(headers)) {}

}  // namespace tavimor

/*
 * Turns a failed action into an error step and a TC002 code, and writes them with a time to
 * last-error.json in the workspace.
 */
#include "controller/error_code.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "common/files.h"
#include "common/json_forms.h"
#include "controller/workspace.h"

namespace tavimor {

namespace {

// These are the only steps a failure can be recorded under; any other message or action falls back
// to "prepare".
constexpr std::array<std::string_view, 12> ERROR_STEPS = {
    "tools",      "backup",         "finish",          "install",
    "prepare",    "checking",       "download",        "connecting",
    "installing", "installing_app", "preparing_image", "extracting_tools"};

bool is_error_step(std::string_view name) {
  return std::find(ERROR_STEPS.begin(), ERROR_STEPS.end(), name) != ERROR_STEPS.end();
}

}  // namespace

std::string failure_step(std::string_view message, std::string_view action) {
  // For example, message "connecting" during action "prepare" gives "connecting", and message
  // "working" during "install" gives "install".
  if (is_error_step(message)) return std::string(message);
  if (is_error_step(action)) return std::string(action);
  return "prepare";
}

std::string failure_code(std::string_view step) {
  std::string code = "TC002-";
  // "installing_app" becomes "TC002-INSTALLING_APP"; toupper leaves the underscore unchanged. The
  // unsigned char cast keeps toupper defined for every byte.
  for (char c : step) code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return code;
}

void write_last_error(const std::filesystem::path& workspace, std::string_view code,
                      std::string_view step, std::int64_t time) {
  create_private_folder(workspace);
  Json record = Json::object();
  record["code"] = code;
  record["step"] = step;
  record["time"] = time;
  // The file holds indented ASCII JSON, with keys in code, step, time order because Json keeps
  // insertion order.
  write_text_file(workspace / "last-error.json", report_text(record));
}

}  // namespace tavimor

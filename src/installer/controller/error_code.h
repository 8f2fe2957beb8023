// Error steps and codes of failed actions, and the workspace's last-error.json.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavimor {

// The step a failure is recorded under: the last reported message when it is an error step, else
// the action when that is one, else "prepare".
std::string failure_step(std::string_view message, std::string_view action);

// "TC002-" followed by the step in upper case.
std::string failure_code(std::string_view step);

// Writes last-error.json ({code, step, time}) into the workspace, creating it owner-only when
// missing. Fails with std::filesystem_error.
void write_last_error(const std::filesystem::path& workspace, std::string_view code,
                      std::string_view step, std::int64_t time);

}  // namespace tavimor

// Running a helper program to its end.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tavimor {

// Runs program with arguments, its output discarded and, on Windows, without a console window.
// Fails with std::runtime_error when it cannot start, ends with a non-zero status or a crash, or
// runs longer than timeout (it is then stopped).
void run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 std::chrono::milliseconds timeout);

}  // namespace tavimor

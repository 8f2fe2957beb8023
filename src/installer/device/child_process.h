// Runs a program as a child process with captured output and a time-out, without a console window.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tavimor {

struct ChildResult {
  int status = -1;  // exit status; -1 when the program crashed
  std::string out;
  std::string err;
};

// Runs program with arguments to its end. Fails with DeviceError when it cannot be started or
// does not end within the time-out (it is then killed).
ChildResult run_child(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments, std::chrono::milliseconds timeout);

}  // namespace tavimor

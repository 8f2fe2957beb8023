// Runs programs from tests: the real installer, the lab script, real tools.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tavimor::test {

struct ProcessResult {
  int status = -1;  // exit status, or -1 when killed by a signal
  std::string out;
  std::string err;
};

// Runs the command to its end and captures both output streams.
ProcessResult run_command(const std::vector<std::string>& command);

// Runs the command and returns its standard output; fails when it does not end with status 0.
std::string run_checked(const std::vector<std::string>& command);

// The folder of the built programs, and the source tree.
std::string bin_dir();
std::string source_dir();

}  // namespace tavimor::test

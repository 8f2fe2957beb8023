// The result of one device command.
#pragma once

#include <string>
#include <vector>

namespace tavimor {

struct CommandResult {
  std::vector<std::string> args;  // the arguments as passed
  int returncode = 0;             // 0 for success
  std::string stdout;
  std::string stderr;
};

}  // namespace tavimor

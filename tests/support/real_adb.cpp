#include "support/real_adb.h"

#include <cstdlib>

namespace tavimor::test {

RealAdb::RealAdb() {
  if (const char* home = std::getenv("HOME")) old_home_ = home;
  // The server writes its keys below HOME; keep them out of the machine's real home.
  ::setenv("HOME", home_.path().c_str(), 1);
}

RealAdb::~RealAdb() {
  run({"kill-server"});
  if (old_home_.empty()) {
    ::unsetenv("HOME");
  } else {
    ::setenv("HOME", old_home_.c_str(), 1);
  }
}

ProcessResult RealAdb::run(const std::vector<std::string>& arguments) const {
  std::vector<std::string> command = {program()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return run_command(command);
}

std::string RealAdb::program() { return "/usr/bin/adb"; }

}  // namespace tavimor::test

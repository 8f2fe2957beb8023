// The real adb client (Debian package adb) as a peer in lab tests: its server runs in the test's
// namespace with a home folder of the test, and is ended when the object goes.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace tavimor::test {

class RealAdb {
 public:
  RealAdb();
  ~RealAdb();  // adb kill-server
  RealAdb(const RealAdb&) = delete;
  RealAdb& operator=(const RealAdb&) = delete;

  // Runs adb with the arguments.
  ProcessResult run(const std::vector<std::string>& arguments) const;
  // The path of the adb program.
  static std::string program();

 private:
  TempDir home_;
  std::string old_home_;
};

}  // namespace tavimor::test

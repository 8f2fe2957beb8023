// A fake clock running in the lab's clocks namespace for the lifetime of this object.
#pragma once

#include <sys/types.h>

#include "common/json_forms.h"
#include "support/temp_dir.h"

namespace tavimor::test {

class FakeClock {
 public:
  // Starts the fake with this config (see tests/fakeclock/config.h) and waits until it listens.
  explicit FakeClock(const Json& config);
  ~FakeClock();
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  const std::string& ip() const { return ip_; }

  // Configs of the usual kinds of clock.
  static Json stock(const std::string& ip, const std::string& app_version = "2.1.0");
  static Json app(const std::string& ip, const std::string& version = "1.4.0");
  // A stock clock with its debug daemon; `state` keeps its file system in a folder of the test.
  static Json debug(const std::string& ip, const std::string& state = "");

 private:
  TempDir dir_;
  std::string ip_;
  pid_t pid_ = -1;
};

}  // namespace tavimor::test

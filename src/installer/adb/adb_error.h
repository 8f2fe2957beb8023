// The failure of an ADB connection or stream. Callers map it to the system's own messages.
#pragma once

#include <stdexcept>

namespace tavimor::adb {

class AdbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tavimor::adb

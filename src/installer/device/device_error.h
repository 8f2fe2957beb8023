// A failure of a clock command: the transport, the debug-bridge program or a command that ended
// with a non-zero status when it was checked. Tolerant callers treat every DeviceError alike.
#pragma once

#include <stdexcept>

namespace tavimor {

class DeviceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tavimor

// The debug-bridge client that talks to clocks over TCP without any adb program. For now it holds
// only its lifecycle; connections arrive with the wire protocol.
#pragma once

namespace tavimor {

class NativeTransport {
 public:
  NativeTransport() = default;
  NativeTransport(const NativeTransport&) = delete;
  NativeTransport& operator=(const NativeTransport&) = delete;

  // Closes every open device connection of this transport; never fails. Nothing is open yet.
  void close();
};

}  // namespace tavimor

// A blocking TCP client socket whose every operation is bounded by a deadline.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace tavimor::adb {

using SteadyClock = std::chrono::steady_clock;
using Deadline = SteadyClock::time_point;
using Duration = std::chrono::milliseconds;

class TcpSocket {
 public:
  // Connects to ip:port; fails with AdbError when refused, unreachable or not done in time.
  TcpSocket(const std::string& ip, int port, Duration timeout);
  // Takes over a connected non-blocking stream socket (a socketpair end in the fuzz target).
  explicit TcpSocket(int fd) : fd_(fd) {}
  ~TcpSocket();
  TcpSocket(TcpSocket&& other) noexcept;
  TcpSocket& operator=(TcpSocket&&) = delete;
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Sends every byte; fails with AdbError when the peer is gone or the deadline passes.
  void send_all(std::string_view data, Deadline deadline);
  // Receives exactly `size` bytes; fails with AdbError at end of stream or at the deadline.
  std::string receive_exact(std::size_t size, Deadline deadline);

 private:
  void wait(short events, Deadline deadline);

  int fd_;
};

}  // namespace tavimor::adb

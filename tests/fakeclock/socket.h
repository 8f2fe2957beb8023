// Small RAII wrappers over blocking TCP sockets for the fake clock's servers.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fakeclock {

class Socket {
 public:
  explicit Socket(int fd = -1) : fd_(fd) {}
  ~Socket();
  Socket(Socket&& other) noexcept : fd_(other.release()) {}
  Socket& operator=(Socket&& other) noexcept;
  int fd() const { return fd_; }
  int release();

  // Sends everything; false when the peer is gone.
  bool send_all(std::string_view data) const;
  // Receives up to `limit` bytes; empty at end of stream or on error.
  std::string receive(std::size_t limit) const;

 private:
  int fd_;
};

// Listens on ip:port and runs `serve` for each connection on a thread of its own.
class Listener {
 public:
  using Handler = std::function<void(Socket)>;
  Listener(const std::string& ip, int port, Handler serve);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

 private:
  void accept_loop();

  Socket socket_;
  Handler serve_;
  std::thread thread_;
};

}  // namespace fakeclock

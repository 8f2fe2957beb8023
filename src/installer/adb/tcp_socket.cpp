/*
 * Wraps a non-blocking IPv4 TCP socket so that connecting, sending and receiving each wait only
 * until a deadline. Each operation first tries the system call, and on EAGAIN, EINTR or an
 * in-progress connect it polls for readiness with the time still left. The object owns its
 * descriptor and the destructor closes it. A moved-from object holds -1, so only one object ever
 * closes a given descriptor.
 */
#include "adb/tcp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "adb/adb_error.h"

namespace tavimor::adb {

// SOCK_NONBLOCK makes connect return EINPROGRESS instead of blocking, which lets the time-out be
// enforced by poll.
TcpSocket::TcpSocket(const std::string& ip, int port, Duration timeout)
    : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
  if (fd_ < 0) throw AdbError("cannot create a socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1) {
    ::close(fd_);
    throw AdbError("not an IPv4 address");
  }
  // Every failure closes the descriptor before rethrowing, because a constructor that throws never
  // runs the destructor.
  try {
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      if (errno != EINPROGRESS) throw AdbError("connection refused");
      // Writability means the connect attempt has finished, either way; SO_ERROR then tells
      // success (0) from refusal.
      wait(POLLOUT, SteadyClock::now() + timeout);
      int error = 0;
      socklen_t length = sizeof error;
      ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length);
      if (error != 0) throw AdbError("connection refused");
    }
  } catch (...) {
    ::close(fd_);
    throw;
  }
  // TCP_NODELAY sends small messages at once instead of holding them back to coalesce with later
  // ones.
  int on = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

TcpSocket::~TcpSocket() {
  if (fd_ >= 0) ::close(fd_);
}

TcpSocket::TcpSocket(TcpSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

void TcpSocket::wait(short events, Deadline deadline) {
  while (true) {
    // The remaining time is recomputed on every pass, so an interrupted poll cannot stretch the
    // total wait. For example, with 500 ms left and an EINTR after 200 ms, the next poll gets
    // about 300 ms.
    auto left = std::chrono::duration_cast<Duration>(deadline - SteadyClock::now());
    if (left.count() <= 0) throw AdbError("timed out");
    pollfd entry{fd_, events, 0};
    // Duration is in milliseconds, matching poll's unit. A return of 0 means poll timed out; the
    // loop then comes back around and throws at the check above.
    int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready > 0) return;
    if (ready < 0 && errno != EINTR) throw AdbError("poll failed");
  }
}

void TcpSocket::send_all(std::string_view data, Deadline deadline) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would end
    // the process.
    ssize_t sent = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      data.remove_prefix(static_cast<std::size_t>(sent));
    } else if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
      wait(POLLOUT, deadline);
    } else {
      throw AdbError("connection lost");
    }
  }
}

std::string TcpSocket::receive_exact(std::size_t size, Deadline deadline) {
  std::string data(size, '\0');
  std::size_t filled = 0;
  while (filled < size) {
    ssize_t received = ::recv(fd_, data.data() + filled, size - filled, 0);
    if (received > 0) {
      filled += static_cast<std::size_t>(received);
    } else if (received < 0 && (errno == EAGAIN || errno == EINTR)) {
      wait(POLLIN, deadline);
    } else {
      // A return of 0 is end of stream, meaning the peer closed before size bytes arrived.
      throw AdbError("connection closed");
    }
  }
  return data;
}

}  // namespace tavimor::adb

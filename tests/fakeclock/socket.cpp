/*
 * Implements the blocking socket wrappers. Socket owns one descriptor and closes it once, and a
 * move hands that ownership over. Listener binds, listens and runs an accept loop on its own
 * thread, giving each accepted connection to the handler on a detached thread.
 */
#include "fakeclock/socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace fakeclock {

Socket::~Socket() {
  if (fd_ >= 0) ::close(fd_);
}

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

int Socket::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

bool Socket::send_all(std::string_view data) const {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. Partial sends loop until
    // every byte is out.
    ssize_t sent = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::string Socket::receive(std::size_t limit) const {
  std::string buffer(limit, '\0');
  ssize_t received;
  do {
    received = ::recv(fd_, buffer.data(), limit, 0);
  } while (received < 0 && errno == EINTR);
  // A result of 0 at end of stream and -1 on error both leave an empty string.
  buffer.resize(received > 0 ? static_cast<std::size_t>(received) : 0);
  return buffer;
}

Listener::Listener(const std::string& ip, int port, Handler serve)
    : socket_(::socket(AF_INET, SOCK_STREAM, 0)), serve_(std::move(serve)) {
  int on = 1;
  ::setsockopt(socket_.fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1 ||
      ::bind(socket_.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(socket_.fd(), 64) != 0) {
    throw std::runtime_error("cannot listen on " + ip + ":" + std::to_string(port));
  }
  // The thread starts only after listen succeeded, so a throw above leaves no thread to join.
  thread_ = std::thread([this] { accept_loop(); });
}

Listener::~Listener() {
  ::shutdown(socket_.fd(), SHUT_RDWR);
  thread_.join();
}

void Listener::accept_loop() {
  while (true) {
    int fd = ::accept(socket_.fd(), nullptr, nullptr);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    std::thread([this, fd] { serve_(Socket(fd)); }).detach();
  }
}

}  // namespace fakeclock

// A hostile or broken debug daemon: the input is everything the daemon sends on one connection,
// after a first byte that picks the command (pull, push or shell, on the plain or the stock
// client). The client reads it through a socketpair, so message headers, payload checks, stream
// ids and sync answers are parsed exactly as on TCP. It must fail only with AdbError, never read
// out of bounds, and never wait: the input ends with end of stream, so any wait is a bug that the
// run's time-out reports.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "adb/adb_client.h"
#include "adb/adb_error.h"
#include "adb/stock_adb_client.h"

namespace {

using namespace std::chrono_literals;
using tavimor::adb::AdbClient;
using tavimor::adb::AdbError;

// A push source a little larger than one small write, so a daemon that announces a tiny payload
// size makes the client split its writes.
const std::filesystem::path& push_source() {
  static const std::filesystem::path path = [] {
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("adb_messages_fuzz." + std::to_string(::getpid()));
    std::ofstream(file, std::ios::binary) << std::string(3000, 'p');
    std::atexit([] { std::filesystem::remove(push_source()); });
    return file;
  }();
  return path;
}

// The daemon's side: writes the script, then ends its direction of the stream, and reads and
// drops whatever the client sends until the client closes.
void play(int fd, std::string_view script) {
  bool writing = true;
  if (script.empty()) {
    ::shutdown(fd, SHUT_WR);
    writing = false;
  }
  char sink[65536];
  while (true) {
    pollfd entry{fd, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0};
    if (::poll(&entry, 1, -1) < 0) continue;
    if (writing && (entry.revents & POLLOUT)) {
      ssize_t sent = ::send(fd, script.data(), script.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent > 0) script.remove_prefix(static_cast<std::size_t>(sent));
      if (sent < 0 && errno != EAGAIN && errno != EINTR) script = {};
      if (script.empty()) {
        ::shutdown(fd, SHUT_WR);
        writing = false;
      }
    }
    if (entry.revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t got = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) break;
    }
  }
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int choice = data[0] % 6;
  const std::string_view script(reinterpret_cast<const char*>(data) + 1, size - 1);
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
    std::abort();
  }
  std::thread daemon(play, ends[1], script);
  {
    std::unique_ptr<AdbClient> client;
    tavimor::adb::TcpSocket socket(ends[0]);
    if (choice < 3) {
      client = std::make_unique<AdbClient>(std::move(socket), "fuzz", 2000ms);
    } else {
      client = std::make_unique<tavimor::adb::StockAdbClient>(std::move(socket), "fuzz", 2000ms);
    }
    try {
      client->connect(2000ms, 2000ms);
      switch (choice % 3) {
        case 0:
          client->pull("/dev/block/mtdblock3", "/dev/null", 2000ms);
          break;
        case 1:
          client->push(push_source(), "/data/file.bin", 2000ms);
          break;
        default:
          client->shell("getprop ro.product.model", 2000ms, 2000ms);
          break;
      }
    } catch (const AdbError&) {
    }
  }  // closes the client's end, which ends the daemon's loop
  daemon.join();
  return 0;
}

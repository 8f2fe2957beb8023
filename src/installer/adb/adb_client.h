// An ADB client over TCP: the connection handshake without keys, the legacy shell service and
// file-sync pull and push. One stream at a time; every wait is bounded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "adb/message.h"
#include "adb/tcp_socket.h"

namespace tavimor::adb {

// The most shell output one command may return; more is a failure, so a chatty or hostile daemon
// cannot grow memory.
inline constexpr std::size_t SHELL_OUTPUT_MAX = 16 * 1024 * 1024;
// The most received stream data held while we wait for an acknowledgement.
inline constexpr std::size_t INBOX_MAX = 1024 * 1024;

class AdbClient {
 public:
  // Opens the TCP connection; every later socket operation is bounded by transport_timeout.
  // Fails with AdbError when the connection cannot be made.
  AdbClient(const std::string& ip, int port, std::string banner, Duration transport_timeout);
  // The same over a socket that is already connected.
  AdbClient(TcpSocket socket, std::string banner, Duration transport_timeout);
  virtual ~AdbClient() = default;
  AdbClient(const AdbClient&) = delete;
  AdbClient& operator=(const AdbClient&) = delete;

  // Sends CNXN with the banner and waits up to read_timeout for the daemon's CNXN. No keys are
  // offered, so a daemon that asks for authentication fails the handshake (auth_timeout is the
  // bound a signing step would have). Fails with AdbError.
  void connect(Duration auth_timeout, Duration read_timeout);

  // Runs the command line through the legacy "shell:" service and returns its output. Each read
  // waits at most read_timeout and the whole command total_timeout. Fails with AdbError.
  std::string shell(std::string_view command, Duration total_timeout, Duration read_timeout);

  // Copies the remote file into the local one through "sync:"; each read waits at most
  // read_timeout. Fails with AdbError (a sync FAIL included) or std::filesystem_error.
  void pull(std::string_view remote, const std::filesystem::path& local, Duration read_timeout);
  // Copies the local file to the remote path through "sync:". Fails like pull.
  void push(const std::filesystem::path& local, std::string_view remote, Duration read_timeout);

 protected:
  struct Stream {
    std::uint32_t local_id = 0;
    std::uint32_t remote_id = 0;
    std::string inbox;            // received payload not yet consumed
    std::size_t inbox_start = 0;  // consumed bytes at the front of inbox
  };

  // Sends OPEN for the destination and waits for the daemon's OKAY. Fails with AdbError when the
  // daemon refuses (CLSE) or does not answer in time.
  virtual Stream open_stream(std::string_view destination, Duration read_timeout);
  // Ends the stream with a CLSE. Subclasses change how particular streams end.
  virtual void close_stream(Stream& stream, Duration read_timeout);

  // Sends one message; fails with AdbError when the socket does.
  void send_message(std::uint32_t command, std::uint32_t arg0, std::uint32_t arg1,
                    std::string_view data = {});
  // Reads the stream's messages until one whose command is in `commands` arrives and returns it.
  // Passed over on the way: OKAY, and WRTE (acknowledged, its payload kept in the inbox). Fails
  // with AdbError on a CLSE not asked for, a message of another stream or of another kind, a
  // malformed message, more than INBOX_MAX unread bytes, or the deadline.
  Message read_until(Stream& stream, std::initializer_list<std::uint32_t> commands,
                     Deadline deadline);

 private:
  Message read_message(Deadline deadline);
  Deadline send_deadline() const { return SteadyClock::now() + transport_timeout_; }
  // Writes data on the stream in messages the daemon accepts, each acknowledged before the next.
  void write_stream(Stream& stream, std::string_view data, Duration read_timeout);
  // Takes `size` bytes from the stream, receiving more as needed.
  std::string read_stream(Stream& stream, std::size_t size, Duration read_timeout);
  // Reads a sync FAIL text of the announced length and fails with it.
  [[noreturn]] void sync_failed(Stream& stream, std::uint32_t length, Duration read_timeout);

  TcpSocket socket_;
  std::string banner_;
  Duration transport_timeout_;
  bool checksums_ = true;
  std::uint32_t max_write_ = 4096;
  std::uint32_t next_id_ = 1;
};

}  // namespace tavimor::adb

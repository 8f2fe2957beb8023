/*
 * Implements an ADB host over one TCP socket. connect exchanges CNXN messages and records whether
 * the daemon checks payload checksums and how large a write it takes. Until then, the defaults
 * apply: checking on and 4096-byte writes. Every incoming message passes through read_message,
 * which validates its header and payload. read_until then filters messages for one stream,
 * acknowledging each WRTE and keeping unwanted payloads in the stream's inbox, which read_stream
 * consumes. shell, pull and push build on open_stream, write_stream and read_stream, one stream at
 * a time.
 */
#include "adb/adb_client.h"

#include <algorithm>
#include <fstream>

#include "adb/adb_error.h"
#include "adb/sync_protocol.h"
#include "adb/wire.h"

namespace tavimor::adb {

namespace {

// Uses the steady clock, so changes to the wall clock neither shorten nor stretch a wait.
Deadline after(Duration timeout) { return SteadyClock::now() + timeout; }

}  // namespace

AdbClient::AdbClient(const std::string& ip, int port, std::string banner,
                     Duration transport_timeout)
    : socket_(ip, port, transport_timeout),
      banner_(std::move(banner)),
      transport_timeout_(transport_timeout) {}

AdbClient::AdbClient(TcpSocket socket, std::string banner, Duration transport_timeout)
    : socket_(std::move(socket)),
      banner_(std::move(banner)),
      transport_timeout_(transport_timeout) {}

// auth_timeout goes unused because there is no signing step. The CNXN payload is "host::", the
// banner and a trailing NUL.
void AdbClient::connect(Duration /*auth_timeout*/, Duration read_timeout) {
  send_message(A_CNXN, A_VERSION, MAX_PAYLOAD, "host::" + banner_ + std::string(1, '\0'));
  Message reply = read_message(after(read_timeout));
  if (reply.command == A_AUTH) throw AdbError("the daemon demands authentication");
  if (reply.command != A_CNXN) throw AdbError("unexpected answer to CNXN");
  // A zero size would make write_stream send empty chunks forever without progress, so it is
  // refused.
  if (reply.arg1 == 0) throw AdbError("the daemon announces no payload size");
  // Received payloads are verified only when the daemon answered with the original version. For
  // example, arg0 0x01000000 turns checking on and 0x01000001 turns it off. Our own headers always
  // carry a checksum.
  checksums_ = reply.arg0 < A_VERSION_SKIP_CHECKSUM;
  // For example, a daemon announcing 1 MiB gets 256 KiB writes, and one announcing 4096 gets
  // 4096-byte writes.
  max_write_ = std::min(reply.arg1, MAX_PAYLOAD);
}

void AdbClient::send_message(std::uint32_t command, std::uint32_t arg0, std::uint32_t arg1,
                             std::string_view data) {
  // One write per message, so no message waits behind a delayed acknowledgement.
  socket_.send_all(encode_header(command, arg0, arg1, data) + std::string(data), send_deadline());
}

Message AdbClient::read_message(Deadline deadline) {
  // Header and payload share one deadline, so a daemon that trickles the payload still fails on
  // time. parse_header caps the length at MAX_PAYLOAD before any payload is read.
  MessageHeader header = parse_header(socket_.receive_exact(HEADER_SIZE, deadline), MAX_PAYLOAD);
  Message message(header.command, header.arg0, header.arg1,
                  socket_.receive_exact(header.data_length, deadline));
  // The handshake answer decides whether checksums are in use, so it is checked by its version.
  bool checksums = header.command == A_CNXN ? header.arg0 < A_VERSION_SKIP_CHECKSUM : checksums_;
  check_payload(header, message.data, checksums);
  return message;
}

Message AdbClient::read_until(Stream& stream, std::initializer_list<std::uint32_t> commands,
                              Deadline deadline) {
  while (true) {
    Message message = read_message(deadline);
    bool stream_message =
        message.command == A_OKAY || message.command == A_WRTE || message.command == A_CLSE;
    if (!stream_message) throw AdbError("unexpected " + command_name(message.command));
    // In stream messages, arg1 is the receiver's id, which is ours. Any other id is refused.
    if (message.arg1 != stream.local_id) throw AdbError("message for an unknown stream");
    bool wanted = std::ranges::find(commands, message.command) != commands.end();
    if (message.command == A_WRTE) {
      // Every WRTE gets its OKAY at once, wanted or not, because the daemon waits for it before
      // writing again.
      send_message(A_OKAY, stream.local_id, stream.remote_id);
      if (!wanted) {
        // A daemon that writes instead of acknowledging must not make us hold all it sends.
        if (stream.inbox.size() - stream.inbox_start + message.data.size() > INBOX_MAX) {
          throw AdbError("too much unread data from the daemon");
        }
        stream.inbox.append(message.data);
        continue;
      }
    }
    // An OKAY not asked for, such as a late acknowledgement, falls through and the loop reads on.
    // A CLSE not asked for ends with an error.
    if (wanted) return message;
    if (message.command == A_CLSE) throw AdbError("stream closed by the daemon");
  }
}

AdbClient::Stream AdbClient::open_stream(std::string_view destination, Duration read_timeout) {
  Stream stream;
  // Local ids come from next_id_, start at 1 and only grow, so a new stream never takes a closed
  // one's id.
  stream.local_id = next_id_++;
  send_message(A_OPEN, stream.local_id, 0, std::string(destination) + std::string(1, '\0'));
  Message answer = read_until(stream, {A_OKAY, A_CLSE}, after(read_timeout));
  if (answer.command == A_CLSE) throw AdbError("the daemon refused " + std::string(destination));
  // The daemon's OKAY carries its own stream id in arg0. Later messages address the daemon's side
  // with it.
  stream.remote_id = answer.arg0;
  return stream;
}

void AdbClient::close_stream(Stream& stream, Duration /*read_timeout*/) {
  // Nothing is awaited after the CLSE, so read_timeout goes unused.
  send_message(A_CLSE, stream.local_id, stream.remote_id);
}

void AdbClient::write_stream(Stream& stream, std::string_view data, Duration read_timeout) {
  while (!data.empty()) {
    // For example, 10000 bytes with max_write_ 4096 go out as 4096, 4096 and 1808, each after the
    // previous OKAY. Empty data sends nothing.
    std::string_view chunk = data.substr(0, max_write_);
    send_message(A_WRTE, stream.local_id, stream.remote_id, chunk);
    read_until(stream, {A_OKAY}, after(read_timeout));
    data.remove_prefix(chunk.size());
  }
}

std::string AdbClient::read_stream(Stream& stream, std::size_t size, Duration read_timeout) {
  while (stream.inbox.size() - stream.inbox_start < size) {
    // Consumed bytes are erased only before receiving more, so a run of small reads does not shift
    // the string each time. For example, inbox "ABCDEFGH" with start 6 and size 4 has 2 bytes
    // unread: the first 6 bytes are erased, more data is received, then 4 bytes are returned.
    if (stream.inbox_start > 0) {
      stream.inbox.erase(0, stream.inbox_start);
      stream.inbox_start = 0;
    }
    // Only WRTE is wanted, so an OKAY is skipped and a CLSE before enough data arrives fails.
    Message message = read_until(stream, {A_WRTE}, after(read_timeout));
    stream.inbox.append(message.data);
  }
  std::string bytes = stream.inbox.substr(stream.inbox_start, size);
  stream.inbox_start += size;
  return bytes;
}

std::string AdbClient::shell(std::string_view command, Duration total_timeout,
                             Duration read_timeout) {
  // The overall deadline is fixed before OPEN, so time spent opening counts against it.
  Deadline end = after(total_timeout);
  Stream stream = open_stream("shell:" + std::string(command), read_timeout);
  std::string output;
  while (true) {
    // A daemon that keeps writing never lets a read wait, so the whole command's bound is checked.
    if (SteadyClock::now() >= end) throw AdbError("timed out");
    // Each read waits until read_timeout from now or the overall end, whichever comes first.
    Message message = read_until(stream, {A_WRTE, A_CLSE}, std::min(end, after(read_timeout)));
    // The daemon's CLSE marks the end of the command's output.
    if (message.command == A_CLSE) break;
    // Checked before appending, so output never grows past SHELL_OUTPUT_MAX.
    if (output.size() + message.data.size() > SHELL_OUTPUT_MAX) {
      throw AdbError("shell output too long");
    }
    output += message.data;
  }
  close_stream(stream, read_timeout);
  return output;
}

void AdbClient::sync_failed(Stream& stream, std::uint32_t length, Duration read_timeout) {
  // The length is checked before reading, so a huge announced text is never buffered. This always
  // throws.
  if (length > SYNC_DATA_MAX) throw AdbError("sync failure text too long");
  throw AdbError("sync failed: " + read_stream(stream, length, read_timeout));
}

void AdbClient::pull(std::string_view remote, const std::filesystem::path& local,
                     Duration read_timeout) {
  std::string request = sync_request("RECV", remote);
  // The file is opened and truncated before any network traffic, so an unwritable path fails
  // early. A later failure leaves the file empty or partial.
  std::ofstream file(local, std::ios::binary | std::ios::trunc);
  if (!file) {
    throw std::filesystem::filesystem_error("cannot write", local,
                                            std::make_error_code(std::errc::io_error));
  }
  Stream stream = open_stream("sync:", read_timeout);
  write_stream(stream, request, read_timeout);
  while (true) {
    // DONE ends the transfer. FAIL carries error text, and DATA carries header.value bytes of file
    // content. sync_failed throws, so the checks below see only other answers.
    SyncHeader header = parse_sync_header(read_stream(stream, SYNC_HEADER_SIZE, read_timeout));
    if (header.id == "DONE") break;
    if (header.id == "FAIL") sync_failed(stream, header.value, read_timeout);
    if (header.id != "DATA") throw AdbError("unexpected sync answer " + header.id);
    if (header.value > SYNC_DATA_MAX) throw AdbError("sync data chunk too long");
    std::string chunk = read_stream(stream, header.value, read_timeout);
    if (!file.write(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
      throw std::filesystem::filesystem_error("cannot write", local,
                                              std::make_error_code(std::errc::io_error));
    }
  }
  // Closing flushes buffered data, so a late write error shows only here.
  file.close();
  if (!file) {
    throw std::filesystem::filesystem_error("cannot write", local,
                                            std::make_error_code(std::errc::io_error));
  }
  close_stream(stream, read_timeout);
}

void AdbClient::push(const std::filesystem::path& local, std::string_view remote,
                     Duration read_timeout) {
  std::ifstream file(local, std::ios::binary);
  if (!file) {
    throw std::filesystem::filesystem_error("cannot read", local,
                                            std::make_error_code(std::errc::io_error));
  }
  // The SEND request is not sent alone: it stays in pending with the first data, saving an
  // acknowledged write.
  std::string pending = sync_request("SEND", std::string(remote) + "," + std::to_string(PUSH_MODE));
  Stream stream = open_stream("sync:", read_timeout);
  std::string chunk(SYNC_DATA_MAX, '\0');
  // A final short read sets failbit, but gcount still counts its bytes, so that last partial chunk
  // is handled too. An empty file sends no DATA.
  while (file.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || file.gcount() > 0) {
    auto count = static_cast<std::size_t>(file.gcount());
    pending += sync_word("DATA", static_cast<std::uint32_t>(count));
    pending.append(chunk, 0, count);
    if (pending.size() >= max_write_) {
      // Only whole multiples of max_write_ are written, and the rest waits, so every WRTE but the
      // last is full. For example, pending 10000 with max_write_ 4096 writes 8192 and keeps 1808.
      std::size_t whole = pending.size() - pending.size() % max_write_;
      write_stream(stream, std::string_view(pending).substr(0, whole), read_timeout);
      pending.erase(0, whole);
    }
  }
  // bad() reports a real read error. The eof and failbit left by the last read are expected.
  if (file.bad()) {
    throw std::filesystem::filesystem_error("cannot read", local,
                                            std::make_error_code(std::errc::io_error));
  }
  // DONE carries a modification time in seconds since the epoch. The current time is sent, not the
  // local file's.
  auto mtime = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch());
  pending += sync_word("DONE", static_cast<std::uint32_t>(mtime.count()));
  write_stream(stream, pending, read_timeout);
  // The daemon answers once for the whole transfer, after DONE.
  SyncHeader answer = parse_sync_header(read_stream(stream, SYNC_HEADER_SIZE, read_timeout));
  if (answer.id == "FAIL") sync_failed(stream, answer.value, read_timeout);
  if (answer.id != "OKAY") throw AdbError("unexpected sync answer " + answer.id);
  close_stream(stream, read_timeout);
}

}  // namespace tavimor::adb

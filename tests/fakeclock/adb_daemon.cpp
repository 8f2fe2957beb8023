/*
 * Implements the fake clock's ADB daemon. start_adb_daemon opens a listener on port 5555 and runs
 * one Connection per accepted socket. A Connection performs the CNXN handshake, or an AUTH
 * challenge that never completes, then dispatches each message to a map of Streams keyed by the
 * daemon's own stream id. A shell stream queues run_shell's output and closes once that output has
 * been sent and acknowledged. A sync stream buffers request bytes, answers each complete request
 * into the same queue, and reads and writes files through ClockState::host_path while holding the
 * state mutex. flush sends queued output one WRTE at a time, each waiting for the host's OKAY. Any
 * protocol fault throws Drop, which ends the whole connection.
 */
#include "fakeclock/adb_daemon.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "adb/adb_error.h"
#include "adb/message.h"
#include "adb/sync_protocol.h"
#include "adb/wire.h"
#include "fakeclock/clock_shell.h"

namespace fakeclock {

namespace fs = std::filesystem;
using namespace tavimor::adb;

namespace {

// Device properties advertised in the CNXN reply.
constexpr char BANNER[] =
    "device::ro.product.name=swaio;ro.product.model=Zkswe_SSD21X_SPINOR;ro.product.device=swaio;";

// Thrown to end the connection, as the stock daemon does on a protocol fault.
struct Drop {};

// Per-stream state, kept from OPEN until the stream's CLSE is sent or received.
struct Stream {
  // The host's id for the stream, sent as arg1 of every reply.
  std::uint32_t host_id = 0;
  bool sync = false;
  std::string outgoing;       // bytes still to send on the stream
  bool awaiting_ack = false;  // a WRTE is out and not yet acknowledged
  // When set, CLSE follows as soon as outgoing is empty and acknowledged.
  bool close_when_sent = false;
  // Set by QUIT, so the CLSE that follows does not drop the connection.
  bool quit = false;
  std::string inbox;  // sync request bytes not yet handled
  // A SEND in progress.
  std::optional<std::ofstream> upload;
  // The upload is written to this path plus ".upload" and renamed on DONE; upload_mode is applied
  // afterwards.
  fs::path upload_target;
  std::uint32_t upload_mode = 0;
};

class Connection {
 public:
  // state_ is a reference, so the ClockState must outlive the connection.
  Connection(Socket socket, ClockState& state) : socket_(std::move(socket)), state_(state) {
    int on = 1;  // answers go out at once, as small messages follow each other closely
    ::setsockopt(socket_.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }

  // The loop only ends by exception: Drop on a closed peer, a failed send or a fault, or AdbError
  // from message parsing. Both directions are then shut down.
  void run() {
    try {
      handshake();
      while (true) dispatch(read_message());
    } catch (const Drop&) {
    } catch (const AdbError&) {
    }
    ::shutdown(socket_.fd(), SHUT_RDWR);
  }

 private:
  // receive may return fewer bytes than asked for, so the loop keeps reading. An empty read means
  // the peer has closed.
  std::string read_exact(std::size_t size) {
    std::string data;
    while (data.size() < size) {
      std::string more = socket_.receive(size - data.size());
      if (more.empty()) throw Drop{};
      data += more;
    }
    return data;
  }

  Message read_message() {
    // The header is read first so that data_length tells how many payload bytes to read next.
    MessageHeader header = parse_header(read_exact(HEADER_SIZE), MAX_PAYLOAD);
    Message message(header.command, header.arg0, header.arg1, read_exact(header.data_length));
    // The hello CNXN is read before checksums_ is negotiated (it starts true), so CNXN is exempt.
    // A host that sends no checksum is therefore not rejected at hello.
    check_payload(header, message.data, checksums_ && header.command != A_CNXN);
    return message;
  }

  void send(std::uint32_t command, std::uint32_t arg0, std::uint32_t arg1,
            std::string_view data = {}) {
    // One send per message: a header alone would wait for the host's delayed acknowledgement.
    if (!socket_.send_all(encode_header(command, arg0, arg1, data) + std::string(data))) {
      throw Drop{};
    }
  }

  // The first message must be CNXN. Anything else drops the connection.
  void handshake() {
    Message hello = read_message();
    if (hello.command != A_CNXN) throw Drop{};
    // Only the part before the first NUL is logged.
    log_handshake(hello.data.substr(0, hello.data.find('\0')));
    Json adb = state_.config().value("adb", Json::object());
    // In auth mode, a type-1 challenge is sent and every reply is read and ignored. The connection
    // ends only when the host closes it and read_exact throws Drop, so no CNXN is ever answered.
    if (adb.value("auth", false)) {
      send(A_AUTH, 1, 0, std::string(20, '\x5a'));  // a token no key of ours will ever sign
      while (true) read_message();
    }
    // Checksums are checked when the lower of the two versions predates the skip-checksum version.
    checksums_ = std::min(hello.arg0, A_VERSION) < A_VERSION_SKIP_CHECKSUM;
    // The host's maximum payload is kept within [4096, MAX_PAYLOAD]. For example, a host offering
    // 1024 still gets 4096-byte writes.
    max_write_ = std::min(std::max(hello.arg1, 4096u), MAX_PAYLOAD);
    // The banner is sent with a trailing NUL.
    send(A_CNXN, A_VERSION, MAX_PAYLOAD, std::string(BANNER) + std::string(1, '\0'));
  }

  // Appends "5555 CNXN BANNER" to the configured log, so tests can count connections.
  void log_handshake(const std::string& banner) {
    // The mutex is static so that all connections appending to the same log file take turns.
    static std::mutex mutex;
    if (!state_.config().contains("log")) return;
    std::lock_guard lock(mutex);
    std::ofstream(state_.config()["log"].get<std::string>(), std::ios::app)
        << "5555 CNXN " << banner << "\n";
  }

  // OPEN creates a stream. Every other command is routed by arg1, which is the daemon's own stream
  // id.
  void dispatch(Message message) {
    if (message.command == A_OPEN) return open(message);
    auto found = streams_.find(message.arg1);
    if (found == streams_.end()) return;  // a stream already closed on our side
    std::uint32_t id = found->first;
    Stream& stream = found->second;
    if (message.command == A_OKAY) {
      stream.awaiting_ack = false;
      // The previous WRTE is acknowledged, so the next piece, or the final CLSE, may go out.
      flush(id);
    } else if (message.command == A_WRTE) {
      // Each WRTE is acknowledged at once. For a sync stream, any replies it produced are then
      // sent by flush.
      send(A_OKAY, id, stream.host_id);
      if (stream.sync) {
        stream.inbox += message.data;
        handle_sync(stream);
      }
      flush(id);
    } else if (message.command == A_CLSE) {
      // Outside that case, the stream is forgotten without sending a CLSE back.
      if (stream.sync && !stream.quit) throw Drop{};  // the stock daemon's fault
      streams_.erase(found);
    }
  }

  // The service name runs up to the first NUL. Ids start at 1 and only grow; an unknown service
  // still uses one up.
  void open(const Message& message) {
    std::string destination = message.data.substr(0, message.data.find('\0'));
    std::uint32_t id = next_id_++;
    Stream stream;
    stream.host_id = message.arg0;
    if (destination.starts_with("shell:")) {
      // The whole shell command runs at OPEN, and its output is queued before the stream exists.
      // Empty output means the CLSE follows the OKAY straight away.
      stream.outgoing = run_shell(state_, destination.substr(6)).output;
      stream.close_when_sent = true;
    } else if (destination == "sync:") {
      stream.sync = true;
    } else {
      // A refusal is a CLSE with local id 0, and no stream is created.
      send(A_CLSE, 0, message.arg0);
      return;
    }
    streams_[id] = std::move(stream);
    // OKAY must precede the first WRTE, so the flush comes after it.
    send(A_OKAY, id, message.arg0);
    flush(id);
  }

  // Sends the next piece of the stream's output once the previous one is acknowledged, and the
  // stream's CLSE after its last piece.
  void flush(std::uint32_t id) {
    auto found = streams_.find(id);
    if (found == streams_.end()) return;
    Stream& stream = found->second;
    if (stream.awaiting_ack) return;
    if (!stream.outgoing.empty()) {
      // Pieces are at most max_write_ bytes. For example, 10000 bytes with 4096 go out as 4096,
      // 4096 and 1808, each after an OKAY, then CLSE.
      std::size_t size = std::min<std::size_t>(stream.outgoing.size(), max_write_);
      send(A_WRTE, id, stream.host_id, std::string_view(stream.outgoing).substr(0, size));
      stream.outgoing.erase(0, size);
      stream.awaiting_ack = true;
    } else if (stream.close_when_sent) {
      send(A_CLSE, id, stream.host_id);
      streams_.erase(found);
    }
  }

  // Requests may arrive split across or packed into WRTEs. Each pass handles one complete request
  // and leaves any remainder in inbox for the next WRTE.
  void handle_sync(Stream& stream) {
    while (stream.inbox.size() >= SYNC_HEADER_SIZE) {
      SyncHeader header = parse_sync_header(std::string_view(stream.inbox).substr(0, 8));
      // DATA always carries header.value bytes. Outside an upload, every request except QUIT
      // carries a path of that length. During an upload, DONE's value is not a length.
      bool carries_bytes = header.id == "DATA" || (!stream.upload && header.id != "QUIT");
      if (carries_bytes && header.value > SYNC_DATA_MAX) throw Drop{};
      std::size_t size = SYNC_HEADER_SIZE + (carries_bytes ? header.value : 0);
      // The request is incomplete, so the loop waits for more WRTE data.
      if (stream.inbox.size() < size) return;
      std::string body = stream.inbox.substr(SYNC_HEADER_SIZE, size - SYNC_HEADER_SIZE);
      stream.inbox.erase(0, size);
      // File operations touch the shared clock state, so each request runs under its mutex.
      std::lock_guard lock(state_.mutex());
      sync_request(stream, header, body);
    }
  }

  void sync_request(Stream& stream, const SyncHeader& header, const std::string& body) {
    // While a SEND is open, every request belongs to the upload.
    if (stream.upload) return upload(stream, header, body);
    if (header.id == "QUIT") {
      stream.quit = true;
      stream.close_when_sent = true;
    } else if (header.id == "STAT") {
      stat(stream, body);
    } else if (header.id == "LIST") {
      // A listing is always empty: only a DONE entry with zeroed fields.
      stream.outgoing += sync_word("DONE", 0) + std::string(12, '\0');
    } else if (header.id == "RECV") {
      receive(stream, body);
    } else if (header.id == "SEND") {
      begin_upload(stream, body);
    } else {
      throw Drop{};
    }
  }

  // A FAIL word carries the reason's length, followed by the reason text.
  void fail(Stream& stream, const std::string& reason) {
    stream.outgoing += sync_word("FAIL", static_cast<std::uint32_t>(reason.size())) + reason;
  }

  void stat(Stream& stream, const std::string& remote) {
    std::optional<fs::path> file = state_.host_path(remote);
    struct stat info {};
    // A missing path or a failing stat replies with mode, size and time all zero. Size and time
    // are cut to 32 bits.
    if (!file || ::stat(file->c_str(), &info) != 0) info = {};
    stream.outgoing += sync_word("STAT", info.st_mode);
    put_u32(stream.outgoing, static_cast<std::uint32_t>(info.st_size));
    put_u32(stream.outgoing, static_cast<std::uint32_t>(info.st_mtime));
  }

  void receive(Stream& stream, const std::string& remote) {
    std::optional<fs::path> file = state_.host_path(remote);
    std::ifstream input;
    if (file && fs::is_regular_file(*file)) input.open(*file, std::ios::binary);
    // Only regular files can be received; anything else gets FAIL.
    if (!input.is_open()) return fail(stream, "No such file or directory");
    std::string chunk(SYNC_DATA_MAX, '\0');
    // A final short read fails the stream but still sets gcount, so the last partial chunk is
    // sent. An empty file yields DONE alone.
    while (input.read(chunk.data(), SYNC_DATA_MAX) || input.gcount() > 0) {
      auto count = static_cast<std::uint32_t>(input.gcount());
      // The whole file is queued at once; flush then paces it to the host.
      stream.outgoing += sync_word("DATA", count);
      stream.outgoing.append(chunk, 0, count);
    }
    stream.outgoing += sync_word("DONE", 0);
  }

  void begin_upload(Stream& stream, const std::string& request) {
    // The request is "path,mode". Splitting at the last comma lets the path itself contain commas.
    std::size_t comma = request.rfind(',');
    std::optional<fs::path> file = state_.host_path(request.substr(0, comma));
    if (comma == std::string::npos || !file) throw Drop{};
    std::error_code ignored;
    // Missing parent folders are created, and any error here is ignored.
    fs::create_directories(file->parent_path(), ignored);
    stream.upload_target = *file;
    // The mode is parsed as decimal text.
    stream.upload_mode = static_cast<std::uint32_t>(std::stoul(request.substr(comma + 1)));
    // The bytes go to a ".upload" file beside the target, truncated first, so the target only
    // changes on a successful DONE.
    stream.upload.emplace(file->string() + ".upload", std::ios::binary | std::ios::trunc);
  }

  void upload(Stream& stream, const SyncHeader& header, const std::string& body) {
    if (header.id == "DATA") {
      stream.upload->write(body.data(), static_cast<std::streamsize>(body.size()));
      return;
    }
    // Only DATA and DONE may arrive during an upload.
    if (header.id != "DONE") throw Drop{};
    // The stream state is checked before closing, so a failed write is caught.
    bool written = static_cast<bool>(*stream.upload);
    stream.upload.reset();
    fs::path partial = stream.upload_target.string() + ".upload";
    std::error_code error;
    if (written) fs::rename(partial, stream.upload_target, error);
    // On a failed write or rename, the partial file is removed and FAIL is sent.
    if (!written || error) {
      fs::remove(partial, error);
      return fail(stream, "write failed");
    }
    // Only the low twelve mode bits are applied: permissions plus the set-id and sticky bits. A
    // failure here is ignored.
    fs::permissions(stream.upload_target, static_cast<fs::perms>(stream.upload_mode & 07777),
                    error);
    stream.outgoing += sync_word("OKAY", 0);
  }

  Socket socket_;
  ClockState& state_;
  // Starts true so checksums are required until the handshake decides.
  bool checksums_ = true;
  // Used only until the handshake replaces it with the negotiated size.
  std::uint32_t max_write_ = 4096;
  std::uint32_t next_id_ = 1;
  // Keyed by the daemon's own stream id.
  std::map<std::uint32_t, Stream> streams_;
};

}  // namespace

std::unique_ptr<Listener> start_adb_daemon(const Json& config, ClockState& state) {
  // Without an "adb" member, no daemon is started and nullptr is returned.
  if (!config.contains("adb")) return nullptr;
  // Each accepted socket is served to the end inside the handler. state is captured by reference,
  // so it must outlive the listener.
  return std::make_unique<Listener>(config["ip"].get<std::string>(), 5555, [&state](Socket socket) {
    Connection(std::move(socket), state).run();
  });
}

}  // namespace fakeclock

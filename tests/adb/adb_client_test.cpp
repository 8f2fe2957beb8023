// Our client against scripted daemons on the loopback address that break the protocol on purpose.
#include "adb/adb_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <thread>

#include "adb/adb_error.h"
#include "adb/stock_adb_client.h"
#include "adb/sync_protocol.h"
#include "adb/wire.h"
#include "support/temp_dir.h"

namespace tavimor::adb {
namespace {

using namespace std::chrono_literals;

// Thrown by the helpers below when the peer has closed or a send fails, so the daemon's script
// ends.
struct Gone {};  // the client closed the connection

// Loops because recv may return fewer bytes than asked; zero or a negative result means the peer
// is gone.
std::string read_bytes(int fd, std::size_t size) {
  std::string data(size, '\0');
  for (std::size_t filled = 0; filled < size;) {
    ssize_t got = ::recv(fd, data.data() + filled, size - filled, 0);
    if (got <= 0) throw Gone{};
    filled += static_cast<std::size_t>(got);
  }
  return data;
}

void send_raw(int fd, std::string_view bytes) {
  // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE.
  if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
    throw Gone{};
  }
}

void send(int fd, std::uint32_t command, std::uint32_t arg0, std::uint32_t arg1,
          std::string_view data = {}) {
  send_raw(fd, encode_header(command, arg0, arg1, data) + std::string(data));
}

// Reads a header, then exactly the data length it declares.
Message receive(int fd) {
  MessageHeader header = parse_header(read_bytes(fd, HEADER_SIZE), 1 << 20);
  return Message(header.command, header.arg0, header.arg1, read_bytes(fd, header.data_length));
}

// Answers the client's CNXN, then its first OPEN with OKAY (remote id 7); returns the OPEN.
Message accept_stream(int fd, std::uint32_t version = A_VERSION) {
  // The client's CNXN is read and ignored; the reply's banner is built with an explicit length so
  // its trailing NUL is sent.
  receive(fd);
  send(fd, A_CNXN, version, MAX_PAYLOAD, std::string("device::\0", 9));
  Message open = receive(fd);
  // OKAY carries the daemon's id 7 first and the client's id from the OPEN second; later messages
  // address the stream with the same pair.
  send(fd, A_OKAY, 7, open.arg0);
  return open;
}

// Serves one connection on 127.0.0.1 with a script, on a thread of its own.
class ScriptedDaemon {
 public:
  explicit ScriptedDaemon(std::function<void(int)> script) {
    // Port 0 in the zeroed address lets the system choose a free port, which getsockname then
    // reads back.
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(listener_, 1);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Accepts a single connection; after the script, it drains the client's messages until Gone,
    // then closes.
    thread_ = std::thread([this, script] {
      int fd = ::accept(listener_, nullptr, nullptr);
      try {
        script(fd);
        while (true) receive(fd);  // hold the connection until the client leaves
      } catch (...) {
      }
      ::close(fd);
    });
  }
  ~ScriptedDaemon() {
    // Returns only once the client has closed its connection, so each test declares the daemon
    // before the client, which is then destroyed first.
    thread_.join();
    ::close(listener_);
  }
  int port() const { return port_; }

 private:
  int listener_;
  int port_ = 0;
  std::thread thread_;
};

std::unique_ptr<StockAdbClient> client_of(const ScriptedDaemon& daemon) {
  auto client = std::make_unique<StockAdbClient>("127.0.0.1", daemon.port(), "test", 1000ms);
  client->connect(200ms, 1000ms);
  return client;
}

struct HostileCase {
  const char* name;
  std::function<void(int)> script;
  // An empty string is found in every message, so any AdbError satisfies that case.
  const char* failure;  // part of the client's message
};

TEST(AdbClient, HostileDaemonsFailTheShellCommandInTime) {
  // Completes the handshake and stream opening, then gives the client's local stream id to the
  // misbehaving part.
  auto payload_then = [](std::function<void(int, std::uint32_t)> misbehave) {
    return [misbehave](int fd) { misbehave(fd, accept_stream(fd).arg0); };
  };
  std::vector<HostileCase> cases = {
      {"wrong magic", payload_then([](int fd, std::uint32_t id) {
         std::string header = encode_header(A_WRTE, 7, id, "x");
         // Bytes 20 to 23 of an ADB header hold the magic word; flipping one bit leaves command
         // and data intact.
         header[20] ^= 1;
         send_raw(fd, header + "x");
       }),
       "magic"},
      {"impossible length", payload_then([](int fd, std::uint32_t id) {
         std::string header;
         // A header written by hand, with a consistent magic but a length one above MAX_PAYLOAD
         // and no data after it.
         for (std::uint32_t word : {A_WRTE, 7u, id, MAX_PAYLOAD + 1, 0u, A_WRTE ^ 0xffffffffu}) {
           put_u32(header, word);
         }
         send_raw(fd, header);
       }),
       "too long"},
      {"checksum mismatch", payload_then([](int fd, std::uint32_t id) {
         std::string header = encode_header(A_WRTE, 7, id, "hello");
         // Bytes 16 to 19 hold the data checksum; the payload itself is unchanged.
         header[16] ^= 1;
         send_raw(fd, header + "hello");
       }),
       "checksum"},
      {"message for an unknown stream",
       payload_then([](int fd, std::uint32_t id) { send(fd, A_WRTE, 7, id + 40, "hello"); }),
       "unknown stream"},
      {"unknown command", payload_then([](int fd, std::uint32_t) {
         send_raw(fd, encode_header(0x21212121, 0, 0, ""));
       }),
       "unknown ADB command"},
      {"stream that never closes",
       payload_then([](int fd, std::uint32_t id) { send(fd, A_WRTE, 7, id, "partial output"); }),
       "timed out"},
      {"stream that writes forever", payload_then([](int fd, std::uint32_t id) {
         // Sends until the client closes the connection, when send or receive throws Gone.
         while (true) {
           send(fd, A_WRTE, 7, id, std::string(1000, 'y'));
           receive(fd);  // the client's OKAY
         }
       }),
       ""},  // the time bound or the output cap, whichever comes first
  };
  for (const HostileCase& hostile : cases) {
    ScriptedDaemon daemon(hostile.script);
    auto client = client_of(daemon);
    auto start = std::chrono::steady_clock::now();
    try {
      client->shell("getprop ro.hardware", 600ms, 300ms);
      ADD_FAILURE() << hostile.name << " was accepted";
    } catch (const AdbError& failure) {
      EXPECT_NE(std::string(failure.what()).find(hostile.failure), std::string::npos)
          << hostile.name << ": " << failure.what();
    }
    // Each case must end within 1500 ms, whichever bound or check the client hits first.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms) << hostile.name;
  }
}

TEST(AdbClient, DaemonDemandingAuthenticationFailsTheHandshake) {
  ScriptedDaemon daemon([](int fd) {
    receive(fd);
    // A 20-byte token in an AUTH reply instead of CNXN; the client must give up rather than wait.
    send(fd, A_AUTH, 1, 0, std::string(20, 't'));
  });
  StockAdbClient client("127.0.0.1", daemon.port(), "test", 1000ms);
  EXPECT_THROW(client.connect(200ms, 1000ms), AdbError);
}

TEST(AdbClient, SyncFailEndsThePullWithTheDaemonsReason) {
  ScriptedDaemon daemon([](int fd) {
    std::uint32_t id = accept_stream(fd).arg0;
    receive(fd);  // RECV
    send(fd, A_OKAY, 7, id);
    std::string reason = "No such file or directory";
    // A sync FAIL record: its word carries the reason's length, and the reason follows in the same
    // message.
    send(fd, A_WRTE, 7, id, sync_word("FAIL", static_cast<std::uint32_t>(reason.size())) + reason);
  });
  auto client = client_of(daemon);
  test::TempDir dir;
  try {
    client->pull("/missing", dir / "out", 500ms);
    ADD_FAILURE() << "pull succeeded";
  } catch (const AdbError& failure) {
    EXPECT_STREQ(failure.what(), "sync failed: No such file or directory");
  }
}

TEST(AdbClient, OversizedSyncChunkIsRefusedBeforeItIsRead) {
  ScriptedDaemon daemon([](int fd) {
    std::uint32_t id = accept_stream(fd).arg0;
    receive(fd);  // RECV
    send(fd, A_OKAY, 7, id);
    // Only the DATA header is sent, declaring one byte more than SYNC_DATA_MAX; a client that
    // tried to read the chunk would wait for bytes that never arrive.
    send(fd, A_WRTE, 7, id, sync_word("DATA", SYNC_DATA_MAX + 1));
  });
  auto client = client_of(daemon);
  test::TempDir dir;
  EXPECT_THROW(client->pull("/big", dir / "out", 500ms), AdbError);
}

TEST(AdbClient, DaemonThatWritesInsteadOfAcknowledgingIsCutOff) {
  ScriptedDaemon daemon([](int fd) {
    std::uint32_t id = accept_stream(fd).arg0;
    receive(fd);  // the first part of the SEND request
    while (true) {
      // Floods full payloads instead of acknowledging the SEND request, filling the client's
      // unread data.
      send(fd, A_WRTE, 7, id, std::string(MAX_PAYLOAD, 'z'));
      receive(fd);  // the client's OKAY
    }
  });
  auto client = client_of(daemon);
  test::TempDir dir;
  std::ofstream(dir / "in") << "data";
  try {
    client->push(dir / "in", "/tmp/out", 5000ms);
    ADD_FAILURE() << "push succeeded";
  } catch (const AdbError& failure) {
    EXPECT_STREQ(failure.what(), "too much unread data from the daemon");
  }
}

TEST(AdbClient, NewerDaemonWithoutChecksumsIsUnderstood) {
  ScriptedDaemon daemon([](int fd) {
    // This version in CNXN marks a daemon that leaves data checksums out; the header's checksum
    // bytes are then zeroed by hand.
    std::uint32_t id = accept_stream(fd, A_VERSION_SKIP_CHECKSUM).arg0;
    std::string header = encode_header(A_WRTE, 7, id, "swaio\n");
    for (int i = 16; i < 20; ++i) header[static_cast<std::size_t>(i)] = 0;
    send_raw(fd, header + "swaio\n");
    receive(fd);  // OKAY
    // CLSE ends the shell stream, so shell returns the collected output.
    send(fd, A_CLSE, 7, id);
  });
  auto client = client_of(daemon);
  EXPECT_EQ(client->shell("getprop ro.product.board", 1000ms, 500ms), "swaio\n");
}

}  // namespace
}  // namespace tavimor::adb

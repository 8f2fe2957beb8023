// ADB wire messages: the 24-byte little-endian header and the checks every received one passes.
// The format is described in docs/adb.md.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavimor::adb {

inline constexpr std::uint32_t A_SYNC = 0x434e5953;
inline constexpr std::uint32_t A_CNXN = 0x4e584e43;
inline constexpr std::uint32_t A_AUTH = 0x48545541;
inline constexpr std::uint32_t A_OPEN = 0x4e45504f;
inline constexpr std::uint32_t A_OKAY = 0x59414b4f;
inline constexpr std::uint32_t A_CLSE = 0x45534c43;
inline constexpr std::uint32_t A_WRTE = 0x45545257;
inline constexpr std::uint32_t A_STLS = 0x534c5453;

// The protocol version we speak: the original one, in which every payload carries a checksum.
inline constexpr std::uint32_t A_VERSION = 0x01000000;
// From this version on, peers leave the checksum at 0 and do not check it.
inline constexpr std::uint32_t A_VERSION_SKIP_CHECKSUM = 0x01000001;

inline constexpr std::size_t HEADER_SIZE = 24;
// The largest payload we accept and announce.
inline constexpr std::uint32_t MAX_PAYLOAD = 256 * 1024;

struct MessageHeader {
  std::uint32_t command = 0;  // one of the A_* words
  std::uint32_t arg0 = 0;     // CNXN: version; OPEN, OKAY, WRTE, CLSE: the sender's stream id
  std::uint32_t arg1 = 0;     // CNXN: largest payload; stream messages: the receiver's stream id
  std::uint32_t data_length = 0;  // payload bytes that follow the header
  std::uint32_t data_check = 0;   // byte sum of the payload (0 when checksums are skipped)
  std::uint32_t magic = 0;        // command ^ 0xffffffff
};

// One whole message. Move-only: payloads can be large and are never copied by accident.
struct Message {
  std::uint32_t command = 0;
  std::uint32_t arg0 = 0;
  std::uint32_t arg1 = 0;
  std::string data;

  Message() = default;
  Message(std::uint32_t command, std::uint32_t arg0, std::uint32_t arg1, std::string data = {})
      : command(command), arg0(arg0), arg1(arg1), data(std::move(data)) {}
  Message(Message&&) = default;
  Message& operator=(Message&&) = default;
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
};

// The byte sum of a payload, as the original protocol version checks it.
std::uint32_t payload_checksum(std::string_view data);

// The header bytes for a message with this payload, checksum included.
std::string encode_header(std::uint32_t command, std::uint32_t arg0, std::uint32_t arg1,
                          std::string_view data);

// Decodes 24 header bytes and validates them: a known command, a matching magic and a payload of
// at most max_payload bytes. Fails with AdbError otherwise.
MessageHeader parse_header(std::string_view bytes, std::uint32_t max_payload);

// Fails with AdbError when checksums are in use and the payload's sum differs from the header's.
void check_payload(const MessageHeader& header, std::string_view data, bool checksums);

// The command word as its four letters, for messages and logs of the fake daemon.
std::string command_name(std::uint32_t command);

}  // namespace tavimor::adb

/*
 * Encodes and checks ADB message headers as six 32-bit words, written by put_u32 and read by
 * get_u32 at offsets 0 to 20. encode_header always fills in the payload checksum. check_payload
 * verifies it only when the caller says checksums are in use. parse_header refuses unknown
 * commands, a magic that is not the command's complement, and oversized payloads.
 */
#include "adb/message.h"

#include "adb/adb_error.h"
#include "adb/wire.h"

namespace tavimor::adb {

std::uint32_t payload_checksum(std::string_view data) {
  std::uint32_t sum = 0;
  // Bytes are summed as unsigned values and wrap modulo 2^32. For example, bytes 0x01 and 0xff sum
  // to 256.
  for (unsigned char byte : data) sum += byte;
  return sum;
}

std::string encode_header(std::uint32_t command, std::uint32_t arg0, std::uint32_t arg1,
                          std::string_view data) {
  std::string header;
  header.reserve(HEADER_SIZE);
  put_u32(header, command);
  put_u32(header, arg0);
  put_u32(header, arg1);
  put_u32(header, static_cast<std::uint32_t>(data.size()));
  put_u32(header, payload_checksum(data));
  // The magic is the command's bitwise complement. For example, 0x45545257 gives 0xbaabada8.
  put_u32(header, command ^ 0xffffffffu);
  return header;
}

MessageHeader parse_header(std::string_view bytes, std::uint32_t max_payload) {
  if (bytes.size() != HEADER_SIZE) throw AdbError("short ADB message header");
  MessageHeader header{get_u32(bytes, 0),  get_u32(bytes, 4),  get_u32(bytes, 8),
                       get_u32(bytes, 12), get_u32(bytes, 16), get_u32(bytes, 20)};
  switch (header.command) {
    case A_SYNC:
    case A_CNXN:
    case A_AUTH:
    case A_OPEN:
    case A_OKAY:
    case A_CLSE:
    case A_WRTE:
    case A_STLS:
      break;
    default:
      throw AdbError("unknown ADB command");
  }
  if (header.magic != (header.command ^ 0xffffffffu)) throw AdbError("bad ADB message magic");
  // This limit applies before any payload is read, so no header makes the reader take more than
  // max_payload bytes.
  if (header.data_length > max_payload) throw AdbError("ADB message too long");
  return header;
}

void check_payload(const MessageHeader& header, std::string_view data, bool checksums) {
  if (checksums && payload_checksum(data) != header.data_check) {
    throw AdbError("ADB message checksum mismatch");
  }
}

std::string command_name(std::uint32_t command) {
  std::string name;
  // The four bytes come out in the order put_u32 writes them on the wire.
  put_u32(name, command);
  return name;
}

}  // namespace tavimor::adb

/*
 * Builds and decodes file-sync headers, each a four-byte id followed by a little-endian 32-bit
 * value. A request may also carry a payload after its header.
 */
#include "adb/sync_protocol.h"

#include <algorithm>
#include <array>

#include "adb/adb_error.h"
#include "adb/wire.h"

namespace tavimor::adb {

namespace {

// These are the only ids parse_sync_header accepts; any other first four bytes are refused as a
// protocol failure.
constexpr std::array<std::string_view, 10> SYNC_IDS = {"STAT", "LIST", "SEND", "RECV", "DATA",
                                                       "DONE", "OKAY", "FAIL", "QUIT", "DENT"};

}  // namespace

std::string sync_request(std::string_view id, std::string_view payload) {
  if (payload.size() > SYNC_PATH_MAX) throw AdbError("sync path too long");
  // The cast to 32 bits cannot truncate, since the check above limits the payload to SYNC_PATH_MAX
  // bytes.
  std::string request = sync_word(id, static_cast<std::uint32_t>(payload.size()));
  request += payload;
  return request;
}

std::string sync_word(std::string_view id, std::uint32_t value) {
  // substr cuts a longer id down to its first four characters.
  std::string word(id.substr(0, 4));
  put_u32(word, value);
  return word;
}

SyncHeader parse_sync_header(std::string_view bytes) {
  if (bytes.size() != SYNC_HEADER_SIZE) throw AdbError("short sync header");
  std::string_view id = bytes.substr(0, 4);
  // std::ranges::find compares the string_views by content, so the id must match one entry
  // exactly, including case.
  if (std::ranges::find(SYNC_IDS, id) == SYNC_IDS.end()) throw AdbError("unknown sync id");
  return {std::string(id), get_u32(bytes, 4)};
}

}  // namespace tavimor::adb

// The file-sync service ("sync:"): 8-byte requests and responses carried inside a stream.
// The format is described in docs/adb.md.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavimor::adb {

inline constexpr std::size_t SYNC_HEADER_SIZE = 8;
// The largest DATA chunk and FAIL text a peer may send.
inline constexpr std::uint32_t SYNC_DATA_MAX = 64 * 1024;
// The longest remote path a request may carry.
inline constexpr std::size_t SYNC_PATH_MAX = 1024;
// The mode of pushed files: a regular file, rw-r--r--.
inline constexpr std::uint32_t PUSH_MODE = 0100644;

// A request or response header: a four-letter id and a 32-bit value (a length, a mode, a time).
struct SyncHeader {
  std::string id;
  std::uint32_t value = 0;
};

// id + payload length + payload. Fails with AdbError for a payload over SYNC_PATH_MAX bytes.
std::string sync_request(std::string_view id, std::string_view payload);
// id + value, without payload (DONE with a time, QUIT with 0).
std::string sync_word(std::string_view id, std::uint32_t value);

// Decodes eight bytes into a header; fails with AdbError unless the id is one of the sync ids.
SyncHeader parse_sync_header(std::string_view bytes);

}  // namespace tavimor::adb

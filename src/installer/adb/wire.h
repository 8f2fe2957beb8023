// Little-endian fields of the ADB and file-sync formats. Readers check bounds before they read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavimor::adb {

inline void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

// The 32-bit value at offset; the caller has checked that four bytes are there.
inline std::uint32_t get_u32(std::string_view bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
  }
  return value;
}

}  // namespace tavimor::adb

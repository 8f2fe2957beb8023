// Little-endian fields of outside bytes, read and written one byte at a time so that no struct
// layout or host byte order is ever assumed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace tavimor {

// Reads an unsigned little-endian value of sizeof(T) bytes at offset; fails with std::out_of_range
// when the field does not lie wholly inside the bytes (callers check bounds first; this is the
// backstop).
template <typename T>
T read_le(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) {
    throw std::out_of_range("little-endian field out of bounds");
  }
  T value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    value |= static_cast<T>(bytes[offset + i]) << (8 * i);
  }
  return value;
}

// Appends value as sizeof(T) little-endian bytes.
template <typename T>
void append_le(std::vector<std::uint8_t>& out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

// Overwrites sizeof(T) bytes at offset with value in little-endian order; std::out_of_range when
// the field does not fit.
template <typename T>
void write_le(std::span<std::uint8_t> bytes, std::size_t offset, T value) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) {
    throw std::out_of_range("little-endian field out of bounds");
  }
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

}  // namespace tavimor

// The manufacturer's RES upgrade container (version 1, resource partition only): a 572-byte
// header that holds the payload's first 16 bytes, then the payload's MD5 digest and the rest of
// the payload. Pure conversions over buffers in memory; no files are touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tavimor {

inline constexpr std::size_t HEADER_SIZE = 572;
inline constexpr std::string_view MAGIC = "ZKSWEV1.0-180127";
inline constexpr std::size_t FILLER_SIZE = 509;
inline constexpr std::size_t MIN_RES_PAYLOAD = 16;
inline constexpr std::size_t MAX_RES_PAYLOAD = 8388608;

// The 509 header filler bytes: the Microsoft C runtime's rand() sequence seeded with 1, each value
// as a little-endian 32-bit word. Deterministic, carries no information.
std::vector<std::uint8_t> filler();

// Wraps payload (16 to 8388608 bytes) into a container. padding replaces the filler and must be
// exactly 509 bytes. Fails with InvalidArgument "Invalid RES payload size" or
// "Invalid header padding".
std::vector<std::uint8_t> wrap_res(std::span<const std::uint8_t> payload,
                                   std::optional<std::span<const std::uint8_t>> padding = {});

// Checks a whole container and returns its payload. Fails with InvalidArgument, at the first
// failing check: "Invalid Z21 RES header", "Invalid RES bounds", "Unexpected partition or
// platform", "Invalid header checksum", "Invalid payload checksum". The filler is not inspected.
std::vector<std::uint8_t> unwrap_res(std::span<const std::uint8_t> image);

}  // namespace tavimor

/*
 * Builds and checks RES containers field by field. wrap_res writes the header in a fixed order:
 * magic, fixed bytes, header size, payload size, the payload's first 16 bytes, descriptor size,
 * platform bytes, 509 filler bytes, and a CRC-32 over all of these. It then writes the MD5 of the
 * whole payload and the payload from byte 16 on. unwrap_res checks the same fields in the same
 * order and rebuilds the payload from its two pieces, so unwrap_res(wrap_res(p)) returns p.
 */
#include "formats/res_container.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "common/errors.h"
#include "formats/byte_order.h"

namespace tavimor {
namespace {

constexpr std::array<std::uint8_t, 8> FIXED_HEADER = {0x30, 0x01, 0x30, 0x23,
                                                      0x03, 0x10, 0x60, 0x6C};
constexpr std::uint32_t DESCRIPTOR_SIZE = 524;
constexpr std::array<std::uint8_t, 7> PLATFORM = {0x02, 0x06, 0x06, 0x55, 0xAA, 0x00, 0x00};
// The payload head follows the 16-byte magic, the 8 fixed bytes and two 4-byte words: 16+8+4+4 =
// 32.
constexpr std::size_t HEAD_OFFSET = 32;
constexpr std::size_t HEAD_SIZE = 16;
constexpr std::size_t PARTITION_OFFSET = 48;
// The descriptor size word sits at 48, the 7 platform bytes end at 59 and the 509 filler bytes end
// at 568; the CRC word then closes the header at 572.
constexpr std::size_t CRC_OFFSET = 568;
constexpr std::size_t MD5_SIZE = 16;

std::array<std::uint8_t, MD5_SIZE> md5(std::span<const std::uint8_t> data) {
  std::array<std::uint8_t, MD5_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_md5(), nullptr) != 1 ||
      length != MD5_SIZE) {
    throw std::runtime_error("MD5 is not available");
  }
  return digest;
}

std::uint32_t crc32_of(std::span<const std::uint8_t> data) {
  // Starts from a zero seed. The length is narrowed to zlib's uInt; it is only called here on the
  // 568 header bytes.
  return static_cast<std::uint32_t>(crc32(0L, data.data(), static_cast<uInt>(data.size())));
}

bool bytes_equal(std::span<const std::uint8_t> data, std::size_t offset,
                 std::span<const std::uint8_t> expected) {
  // Has no bounds check of its own. unwrap_res first checks that the image holds at least the
  // header and the digest, which covers every offset compared here.
  return std::equal(expected.begin(), expected.end(), data.begin() + offset);
}

}  // namespace

std::vector<std::uint8_t> filler() {
  std::vector<std::uint8_t> words;
  std::uint32_t state = 1;
  // 128 words of 4 bytes make 512 bytes; resizing to 509 drops the last word's top three bytes.
  for (int i = 0; i < 128; ++i) {
    state = state * 214013u + 2531011u;  // wraps modulo 2^32 by unsigned arithmetic
    // Bits 16 to 30 of the state give a value from 0 to 32767.
    append_le<std::uint32_t>(words, (state >> 16) & 32767u);
  }
  words.resize(FILLER_SIZE);
  return words;
}

std::vector<std::uint8_t> wrap_res(std::span<const std::uint8_t> payload,
                                   std::optional<std::span<const std::uint8_t>> padding) {
  if (payload.size() < MIN_RES_PAYLOAD || payload.size() > MAX_RES_PAYLOAD) {
    throw InvalidArgument("Invalid RES payload size");
  }
  // The filler is computed only when no padding is given. pad then refers to it, and it lives
  // until the function returns.
  const std::vector<std::uint8_t> default_padding =
      padding ? std::vector<std::uint8_t>{} : filler();
  const std::span<const std::uint8_t> pad = padding ? *padding : default_padding;
  if (pad.size() != FILLER_SIZE) throw InvalidArgument("Invalid header padding");

  std::vector<std::uint8_t> out;
  out.reserve(HEADER_SIZE + payload.size());
  out.insert(out.end(), MAGIC.begin(), MAGIC.end());
  out.insert(out.end(), FIXED_HEADER.begin(), FIXED_HEADER.end());
  // Header size, then payload size: the two words unwrap_res reads at 24 and 28.
  append_le<std::uint32_t>(out, HEADER_SIZE);
  append_le<std::uint32_t>(out, static_cast<std::uint32_t>(payload.size()));
  // The size check above ensures the payload has at least 16 bytes.
  out.insert(out.end(), payload.begin(), payload.begin() + HEAD_SIZE);
  append_le<std::uint32_t>(out, DESCRIPTOR_SIZE);
  out.insert(out.end(), PLATFORM.begin(), PLATFORM.end());
  out.insert(out.end(), pad.begin(), pad.end());
  // The CRC covers the 568 bytes written so far.
  append_le<std::uint32_t>(out, crc32_of(out));
  const auto digest = md5(payload);
  out.insert(out.end(), digest.begin(), digest.end());
  // Example: a 100-byte payload gives 572 + 16 + 84 = 672 bytes, which is the header size plus the
  // payload size.
  out.insert(out.end(), payload.begin() + HEAD_SIZE, payload.end());
  return out;
}

std::vector<std::uint8_t> unwrap_res(std::span<const std::uint8_t> image) {
  const auto magic = std::span(reinterpret_cast<const std::uint8_t*>(MAGIC.data()), MAGIC.size());
  // The length is checked first so the comparisons that follow stay inside the image; the smallest
  // image accepted here is 588 bytes.
  if (image.size() < HEADER_SIZE + MD5_SIZE || !bytes_equal(image, 0, magic) ||
      !bytes_equal(image, MAGIC.size(), FIXED_HEADER)) {
    throw InvalidArgument("Invalid Z21 RES header");
  }
  const auto offset = read_le<std::uint32_t>(image, 24);
  const auto size = read_le<std::uint32_t>(image, 28);
  // The image must be exactly the header plus the payload; a 100-byte payload needs exactly 672
  // bytes.
  if (offset != HEADER_SIZE || size < MIN_RES_PAYLOAD || size > MAX_RES_PAYLOAD ||
      image.size() != HEADER_SIZE + size) {
    throw InvalidArgument("Invalid RES bounds");
  }
  if (read_le<std::uint32_t>(image, PARTITION_OFFSET) != DESCRIPTOR_SIZE ||
      !bytes_equal(image, PARTITION_OFFSET + 4, PLATFORM)) {
    throw InvalidArgument("Unexpected partition or platform");
  }
  if (crc32_of(image.first(CRC_OFFSET)) != read_le<std::uint32_t>(image, CRC_OFFSET)) {
    throw InvalidArgument("Invalid header checksum");
  }
  std::vector<std::uint8_t> payload;
  payload.reserve(size);
  // The payload is rebuilt from the 16 bytes held in the header followed by everything after the
  // digest.
  payload.insert(payload.end(), image.begin() + HEAD_OFFSET,
                 image.begin() + HEAD_OFFSET + HEAD_SIZE);
  payload.insert(payload.end(), image.begin() + HEADER_SIZE + MD5_SIZE, image.end());
  const auto digest = md5(payload);
  // The digest is compared only after the payload is rebuilt, against the 16 bytes at offset 572.
  if (!bytes_equal(image, HEADER_SIZE, digest)) throw InvalidArgument("Invalid payload checksum");
  return payload;
}

}  // namespace tavimor

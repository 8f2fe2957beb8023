/*
 * Exercises wrap_res and unwrap_res, which put a payload behind a fixed 572-byte header and take
 * it back out, and filler, the 509 default bytes stored in that header. The tests pin the header
 * by offset: a 16-character magic at 0, little-endian payload offset and size at 24 and 28, the
 * first 16 payload bytes at 32, padding from 59 to 567, and a zlib CRC-32 of bytes 0 to 567 stored
 * at 568. The corruption table also fixes the order of unwrap_res's checks, since each case lets
 * only one check's message come first.
 */
#include "formats/res_container.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <random>
#include <string>

#include "common/errors.h"
#include "formats/byte_order.h"

namespace tavimor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Same seed, same bytes, so every run and every failure can be reproduced; each generator output
// is truncated to its low byte.
Bytes random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  Bytes bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
  return bytes;
}

// Returns the message of an InvalidArgument, or "no failure" if the action returns; any other
// exception escapes and fails the test instead of matching an expected message.
std::string failure_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const InvalidArgument& error) {
    return error.what();
  }
  return "no failure";
}

// Recomputes the header CRC after a test edits header bytes, so a later check, not the header
// checksum, decides the outcome.
void fix_header_checksum(Bytes& container) {
  const auto crc = static_cast<std::uint32_t>(crc32(0L, container.data(), 568));
  write_le<std::uint32_t>(container, 568, crc);
}

TEST(ResContainer, FillerIsTheSeededRandSequence) {
  const Bytes bytes = filler();
  ASSERT_EQ(bytes.size(), 509u);
  const Bytes head = {0x29, 0, 0, 0, 0x23, 0x48, 0, 0, 0xBE, 0x18, 0, 0, 0x84, 0x67, 0, 0};
  const Bytes tail = {0x60, 0, 0, 0x67, 0x5C, 0, 0, 0xD6};
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 16), head);
  EXPECT_EQ(Bytes(bytes.end() - 8, bytes.end()), tail);
}

TEST(ResContainer, RoundTripsPayloadsOfEveryAllowedSize) {
  // The sizes sit on both limits: 16 is the smallest payload and 8388608 (8 MiB) the largest, with
  // 17, 8388607 and sizes in between.
  for (std::size_t size : {16u, 17u, 588u, 65537u, 8388607u, 8388608u}) {
    SCOPED_TRACE(size);
    const Bytes payload = random_bytes(size, static_cast<unsigned>(size));
    const Bytes container = wrap_res(payload);
    ASSERT_EQ(container.size(), 572 + size);
    EXPECT_EQ(unwrap_res(container), payload);

    // A caller-supplied 509-byte padding takes the filler's place at offset 59 and must not change
    // what unwrap_res returns.
    const Bytes padding = random_bytes(509, 7);
    const Bytes padded = wrap_res(payload, padding);
    EXPECT_TRUE(std::equal(padding.begin(), padding.end(), padded.begin() + 59));
    EXPECT_EQ(unwrap_res(padded), payload);
  }
}

TEST(ResContainer, LayoutOfASmallContainer) {
  const Bytes payload = random_bytes(16, 1);
  const Bytes container = wrap_res(payload);
  ASSERT_EQ(container.size(), 588u);
  EXPECT_EQ(std::string(container.begin(), container.begin() + 16), "ZKSWEV1.0-180127");
  EXPECT_EQ(read_le<std::uint32_t>(container, 24), 572u);
  EXPECT_EQ(read_le<std::uint32_t>(container, 28), 16u);
  EXPECT_TRUE(std::equal(payload.begin(), payload.end(), container.begin() + 32));
  const Bytes filler_bytes = filler();
  EXPECT_TRUE(std::equal(filler_bytes.begin(), filler_bytes.end(), container.begin() + 59));
  EXPECT_EQ(wrap_res(payload), container) << "output must not depend on anything but the input";
}

TEST(ResContainer, RefusesPayloadAndPaddingSizes) {
  // Payload size must be 16 to 8388608 bytes and padding exactly 509; one byte either side is
  // refused.
  EXPECT_EQ(failure_of([] { wrap_res(Bytes(15)); }), "Invalid RES payload size");
  EXPECT_EQ(failure_of([] { wrap_res(Bytes(8388609)); }), "Invalid RES payload size");
  EXPECT_EQ(failure_of([] { wrap_res(Bytes(16), Bytes(508)); }), "Invalid header padding");
  EXPECT_EQ(failure_of([] { wrap_res(Bytes(16), Bytes(510)); }), "Invalid header padding");
}

struct Corruption {
  const char* what;
  std::function<void(Bytes&)> apply;
  const char* message;
};

TEST(ResContainer, EachCorruptionFailsWithItsOwnMessage) {
  const Bytes payload = random_bytes(1000, 3);
  // Check order follows from the cases: flipping byte 48 also breaks the header CRC yet reports
  // the partition error, so that check runs before the header checksum; flipping byte 40 with the
  // CRC repaired passes the header and reaches the payload checksum.
  const std::vector<Corruption> cases = {
      {"587 bytes", [](Bytes& c) { c.resize(587); }, "Invalid Z21 RES header"},
      {"bad magic", [](Bytes& c) { c[3] ^= 1; }, "Invalid Z21 RES header"},
      {"bad fixed bytes", [](Bytes& c) { c[23] ^= 1; }, "Invalid Z21 RES header"},
      {"one byte longer", [](Bytes& c) { c.push_back(0); }, "Invalid RES bounds"},
      {"one byte shorter", [](Bytes& c) { c.pop_back(); }, "Invalid RES bounds"},
      {"offset not 572", [](Bytes& c) { write_le<std::uint32_t>(c, 24, 573); },
       "Invalid RES bounds"},
      {"size 15", [](Bytes& c) { write_le<std::uint32_t>(c, 28, 15); }, "Invalid RES bounds"},
      {"size past 8 MiB", [](Bytes& c) { write_le<std::uint32_t>(c, 28, 8388609); },
       "Invalid RES bounds"},
      {"descriptor size", [](Bytes& c) { c[48] ^= 1; }, "Unexpected partition or platform"},
      {"platform byte", [](Bytes& c) { c[58] ^= 1; }, "Unexpected partition or platform"},
      {"platform byte, checksum fixed",
       [](Bytes& c) {
         c[52] ^= 1;
         fix_header_checksum(c);
       },
       "Unexpected partition or platform"},
      {"payload head", [](Bytes& c) { c[32] ^= 1; }, "Invalid header checksum"},
      {"payload head end", [](Bytes& c) { c[47] ^= 1; }, "Invalid header checksum"},
      {"filler start", [](Bytes& c) { c[59] ^= 1; }, "Invalid header checksum"},
      {"filler end", [](Bytes& c) { c[567] ^= 1; }, "Invalid header checksum"},
      {"checksum", [](Bytes& c) { c[570] ^= 1; }, "Invalid header checksum"},
      {"payload head, checksum fixed",
       [](Bytes& c) {
         c[40] ^= 1;
         fix_header_checksum(c);
       },
       "Invalid payload checksum"},
      {"digest", [](Bytes& c) { c[572] ^= 1; }, "Invalid payload checksum"},
      {"payload tail", [](Bytes& c) { c.back() ^= 1; }, "Invalid payload checksum"},
  };
  for (const auto& corruption : cases) {
    SCOPED_TRACE(corruption.what);
    Bytes container = wrap_res(payload);
    corruption.apply(container);
    EXPECT_EQ(failure_of([&] { unwrap_res(container); }), corruption.message);
  }
}

TEST(ResContainer, AcceptsAnotherWritersFillerWithItsChecksum) {
  const Bytes payload = random_bytes(100, 4);
  Bytes container = wrap_res(payload);
  // Bytes 59 to 567 are overwritten with 0xEE and only the CRC is repaired, so unwrap_res accepts
  // any filler content as long as the header checksum matches.
  std::fill(container.begin() + 59, container.begin() + 568, 0xEE);
  fix_header_checksum(container);
  EXPECT_EQ(unwrap_res(container), payload);
}

}  // namespace
}  // namespace tavimor

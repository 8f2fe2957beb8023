/*
 * Checks sha256_hex against known digests of empty and short input, and checks that sha256_file
 * reading a 200000-byte file agrees with hashing the same bytes in memory.
 */
#include "common/sha256.h"

#include <gtest/gtest.h>

#include "common/files.h"
#include "support/temp_dir.h"

namespace tavimor {
namespace {

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256, FileDigestEqualsBufferDigest) {
  test::TempDir dir;
  std::string content(200000, 'x');
  write_text_file(dir / "f", content);
  EXPECT_EQ(sha256_file(dir / "f"), sha256_hex(content));
  // A missing file surfaces as the filesystem exception rather than as a digest.
  EXPECT_THROW(sha256_file(dir / "missing"), std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace tavimor

/*
 * Tests restore_root_mode, which rewrites the root directory's mode in place inside a SquashFS 4.0
 * image whose inodes are stored uncompressed. The tests locate fields by superblock offset as
 * little-endian values: flags at 24, version at 28 and 30, root inode reference at 32, bytes used
 * at 40, and inode and directory table starts at 64 and 72. A success changes exactly the two mode
 * bytes and nothing else; each refused image or mode must leave the file byte-for-byte as it was.
 */
#include "formats/squashfs_root_mode.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/errors.h"
#include "formats/byte_order.h"
#include "formats/squashfs_layout.h"
#include "support/squashfs_fixtures.h"
#include "support/temp_dir.h"

namespace tavimor {
namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Whole file as bytes, so images can be compared byte by byte before and after.
Bytes bytes_of(const fs::path& path) {
  const std::string text = test::read_file(path);
  return Bytes(text.begin(), text.end());
}

void store(const fs::path& path, const Bytes& bytes) {
  test::write_file(path, std::string(bytes.begin(), bytes.end()));
}

std::string restore_failure(const fs::path& path, int mode) {
  try {
    restore_root_mode(path, mode);
  } catch (const InvalidArgument& error) {
    return error.what();
  }
  return "restored";
}

class SquashfsRootMode : public ::testing::Test {
 protected:
  // The source tree is made once per fixture, with root mode 0777 so restoring any other mode must
  // change bytes.
  fs::path packed(const std::string& name, std::vector<std::string> options) {
    if (!fs::exists(dir_ / "src")) {
      test::make_resource_tree(dir_ / "src");
      fs::permissions(dir_ / "src", static_cast<fs::perms>(0777));
    }
    test::make_image(dir_ / "src", dir_ / name, options);
    return dir_ / name;
  }

  test::TempDir dir_;
};

TEST_F(SquashfsRootMode, ChangesExactlyTheRootModeBytes) {
  for (const char* compressor : {"gzip", "lzo"}) {
    SCOPED_TRACE(compressor);
    const fs::path image = packed("a.img", {"-noI", "-comp", compressor});
    test::pad_file(image, 8388608);
    const Layout before = layout(image);
    const Bytes original = bytes_of(image);
    ASSERT_EQ(before.find("")->mode, 0777);

    restore_root_mode(image, 02755);

    const Bytes repaired = bytes_of(image);
    ASSERT_EQ(repaired.size(), original.size());
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < original.size(); ++i) {
      if (original[i] != repaired[i]) changed.push_back(i);
    }
    // Exactly two adjacent bytes differ, and read as a little-endian 16-bit value they give the
    // new mode.
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[1], changed[0] + 1);
    EXPECT_EQ(read_le<std::uint16_t>(repaired, changed[0]), 02755);

    Layout expected;
    // Expected layout: the original with only the root's mode replaced.
    for (auto [name, record] : before) {
      if (name.empty()) record.mode = 02755;
      expected.add(name, record);
    }
    EXPECT_EQ(layout(image), expected);
    const std::string listing = test::run_checked({"unsquashfs", "-lln", image.string()});
    // The setgid bit of 02755 shows as s in the group execute slot.
    EXPECT_EQ(listing.substr(0, 10), "drwxr-sr-x") << listing;
  }
}

TEST_F(SquashfsRootMode, FindsTheRootBehindManyInodeBlocks) {
  // Thousands of entries put the root inode, written last, several metadata blocks in.
  test::TempDir many;
  for (int i = 0; i < 1500; ++i) test::write_file(many / "d" / ("file" + std::to_string(i)), "");
  test::make_image(many / "d", many / "a.img", {"-noI"});
  const Bytes original = bytes_of(many / "a.img");
  // The upper 48 bits of the root reference are its block's offset in the inode table; nonzero
  // means the root is not in the first block.
  ASSERT_GT(read_le<std::uint64_t>(original, 32) >> 16, 0u);
  restore_root_mode(many / "a.img", 0700);
  EXPECT_EQ(layout(many / "a.img").find("")->mode, 0700);
}

struct Damage {
  const char* what;
  std::function<void(Bytes&)> apply;
  const char* message;
};

TEST_F(SquashfsRootMode, RefusesDamagedImagesAndLeavesThemUntouched) {
  const fs::path source = packed("source.img", {"-noI"});
  const Bytes good = bytes_of(source);
  const auto inode_table = read_le<std::uint64_t>(good, 64);
  const auto directory_table = read_le<std::uint64_t>(good, 72);
  const auto reference = read_le<std::uint64_t>(good, 32);
  // A metadata block starts with a 16-bit header whose low 15 bits give its length; the top bit
  // marks it uncompressed, as the compressed and empty block cases show.
  const auto first_block = read_le<std::uint16_t>(good, inode_table) & 0x7FFF;
  const auto set64 = [](Bytes& b, std::size_t at, std::uint64_t v) { write_le(b, at, v); };
  // Bound cases: a block offset equal to the directory table start is one past the inode table,
  // and an all-ones reference lies far past any file.
  const std::vector<Damage> damages = {
      {"95 bytes", [](Bytes& b) { b.resize(95); }, "Expected SquashFS 4.0"},
      {"magic", [](Bytes& b) { b[0] = 's'; }, "Expected SquashFS 4.0"},
      {"SquashFS 3.1",
       [](Bytes& b) {
         write_le<std::uint16_t>(b, 28, 3);
         write_le<std::uint16_t>(b, 30, 1);
       },
       "Expected SquashFS 4.0"},
      {"minor version 1", [](Bytes& b) { write_le<std::uint16_t>(b, 30, 1); },
       "Expected SquashFS 4.0"},
      {"compressed inodes", [](Bytes& b) { b[24] &= 0xFE; },
       "Root correction requires uncompressed inodes"},
      {"inode table inside the superblock", [&](Bytes& b) { set64(b, 64, 95); },
       "Invalid inode table bounds"},
      {"directory table past bytes used",
       [&](Bytes& b) { set64(b, 72, read_le<std::uint64_t>(b, 40) + 1); },
       "Invalid inode table bounds"},
      {"bytes used past the file", [&](Bytes& b) { set64(b, 40, b.size() + 1); },
       "Invalid inode table bounds"},
      {"root reference past the table",
       [&](Bytes& b) { set64(b, 32, (directory_table - inode_table) << 16); },
       "Invalid inode table bounds"},
      {"root reference that wraps around", [&](Bytes& b) { set64(b, 32, ~std::uint64_t{0}); },
       "Invalid inode table bounds"},
      {"root reference inside a block", [&](Bytes& b) { set64(b, 32, std::uint64_t{1} << 16); },
       "Invalid root inode reference"},
      {"root offset past its block",
       [&](Bytes& b) { set64(b, 32, (reference >> 16 << 16) | 0xFFF0); },
       "Invalid root inode reference"},
      {"compressed inode block", [&](Bytes& b) { b[inode_table + 1] &= 0x7F; },
       "Invalid uncompressed inode block"},
      {"empty inode block", [&](Bytes& b) { write_le<std::uint16_t>(b, inode_table, 0x8000); },
       "Invalid uncompressed inode block"},
      {"inode block running into the directory table",
       [&](Bytes& b) { set64(b, 72, inode_table + 2 + first_block - 1); },
       "Invalid uncompressed inode block"},
      {"truncated metadata",
       [&](Bytes& b) {
         // The reference points at the second block, whose 2-byte header starts at inode_table + 2
         // + first_block, but the directory table is moved to one byte after that start, cutting
         // the header short.
         set64(b, 32, std::uint64_t(first_block + 2) << 16);
         set64(b, 72, inode_table + first_block + 3);
       },
       "Truncated inode metadata"},
      {"root is a file",
       [&](Bytes& b) {
         const std::size_t block = inode_table + (reference >> 16);
         // Writing 2 over the inode's first 16-bit field, its type, makes the root read as a
         // non-directory.
         write_le<std::uint16_t>(b, block + 2 + (reference & 0xFFFF), 2);
       },
       "Root inode is not a directory"},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.what);
    Bytes bytes = good;
    damage.apply(bytes);
    store(dir_ / "damaged.img", bytes);
    EXPECT_EQ(restore_failure(dir_ / "damaged.img", 0755), damage.message);
    // The damaged file must be unchanged after the refusal.
    EXPECT_EQ(bytes_of(dir_ / "damaged.img"), bytes);
  }
}

TEST_F(SquashfsRootMode, RefusesModesOutsideThePermissionBits) {
  const fs::path image = packed("a.img", {"-noI"});
  const Bytes original = bytes_of(image);
  // Valid modes are 0 to 4095 (07777); 4096 and -1 are refused without writing, 4095 is accepted.
  EXPECT_EQ(restore_failure(image, 4096), "Invalid root permissions");
  EXPECT_EQ(restore_failure(image, -1), "Invalid root permissions");
  EXPECT_EQ(bytes_of(image), original);
  EXPECT_EQ(restore_failure(image, 4095), "restored");
  // A missing image fails with filesystem_error rather than InvalidArgument.
  EXPECT_THROW(restore_root_mode(dir_ / "missing.img", 0755), fs::filesystem_error);
}

TEST_F(SquashfsRootMode, RefusesAnImageWithCompressedInodes) {
  // No -noI option, so the packer compresses inodes and the image is refused.
  const fs::path image = packed("a.img", {});
  EXPECT_EQ(restore_failure(image, 0755), "Root correction requires uncompressed inodes");
}

}  // namespace
}  // namespace tavimor

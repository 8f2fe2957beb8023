/*
 * Locates and rewrites the root directory's 16-bit mode field directly in the bytes of a SquashFS
 * 4.0 image, without a SquashFS library. root_mode_offset checks the superblock, follows the root
 * inode reference through the chain of uncompressed metadata blocks and returns a byte offset.
 * restore_root_mode reads the whole file, finds that offset and overwrites two bytes.
 */
#include "formats/squashfs_root_mode.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <vector>

#include "common/errors.h"
#include "formats/byte_order.h"

namespace tavimor {
namespace {
namespace fs = std::filesystem;

constexpr std::size_t SUPERBLOCK_SIZE = 96;
constexpr std::uint16_t UNCOMPRESSED_INODES = 1;
// Bit 15 of a metadata block header marks the block as stored uncompressed; the low 15 bits give
// its data length.
constexpr std::uint16_t METADATA_UNCOMPRESSED = 0x8000;
constexpr std::uint16_t METADATA_LENGTH_MASK = 0x7FFF;
constexpr std::uint16_t METADATA_MAX_LENGTH = 8192;
constexpr std::size_t INODE_HEADER_SIZE = 16;
constexpr std::uint16_t DIRECTORY_INODE = 1;
constexpr std::uint16_t EXTENDED_DIRECTORY_INODE = 8;

[[noreturn]] void file_failure(const char* what, const fs::path& path) {
  throw fs::filesystem_error(what, path, std::make_error_code(std::errc::io_error));
}

std::vector<std::uint8_t> read_whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) file_failure("cannot read image", path);
  std::vector<std::uint8_t> bytes(fs::file_size(path));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (in.gcount() != static_cast<std::streamsize>(bytes.size())) {
    file_failure("cannot read image", path);
  }
  return bytes;
}

}  // namespace

std::size_t root_mode_offset(std::span<const std::uint8_t> image) {
  const std::uint8_t magic[] = {'h', 's', 'q', 's'};
  if (image.size() < SUPERBLOCK_SIZE || !std::equal(magic, magic + 4, image.begin()) ||
      read_le<std::uint16_t>(image, 28) != 4 || read_le<std::uint16_t>(image, 30) != 0) {
    throw InvalidArgument("Expected SquashFS 4.0");
  }
  if ((read_le<std::uint16_t>(image, 24) & UNCOMPRESSED_INODES) == 0) {
    throw InvalidArgument("Root correction requires uncompressed inodes");
  }
  // The root reference holds the root block's distance from the inode table start above bit 16 and
  // the inode's offset inside that block in the low 16 bits.
  const auto reference = read_le<std::uint64_t>(image, 32);
  const auto bytes_used = read_le<std::uint64_t>(image, 40);
  const auto inode_table = read_le<std::uint64_t>(image, 64);
  const auto directory_table = read_le<std::uint64_t>(image, 72);
  const std::uint64_t offset = reference & 0xFFFF;
  // Checked before adding: with hostile fields the sum would wrap around.
  const std::uint64_t block_distance = reference >> 16;
  // These bounds keep the root block inside the inode table, before the directory table, and keep
  // everything within the bytes actually present.
  if (inode_table < SUPERBLOCK_SIZE || inode_table > directory_table ||
      block_distance >= directory_table - inode_table || directory_table > bytes_used ||
      bytes_used > image.size()) {
    throw InvalidArgument("Invalid inode table bounds");
  }
  const std::uint64_t root_block = inode_table + block_distance;

  std::uint64_t cursor = inode_table;
  std::uint64_t length = 0;
  bool found = false;
  // Blocks are followed header by header from the table start; a reference that points into the
  // middle of a block is stepped over and leaves found false. Example: a first header of 0xA000
  // (uncompressed, 8192 bytes) puts the next block 8194 bytes further on, so a reference of (8194
  // << 16) | 48 finds the root in the second block.
  while (cursor <= root_block) {
    if (directory_table - cursor < 2) throw InvalidArgument("Truncated inode metadata");
    const auto header = read_le<std::uint16_t>(image, cursor);
    length = header & METADATA_LENGTH_MASK;
    if ((header & METADATA_UNCOMPRESSED) == 0 || length < 1 || length > METADATA_MAX_LENGTH ||
        directory_table - cursor - 2 < length) {
      throw InvalidArgument("Invalid uncompressed inode block");
    }
    if (cursor == root_block) {
      found = true;
      break;
    }
    cursor += 2 + length;
  }
  // The whole 16-byte inode header must lie inside the block's data.
  if (!found || offset + INODE_HEADER_SIZE > length) {
    throw InvalidArgument("Invalid root inode reference");
  }
  const std::uint64_t inode = root_block + 2 + offset;
  const auto type = read_le<std::uint16_t>(image, inode);
  if (type != DIRECTORY_INODE && type != EXTENDED_DIRECTORY_INODE) {
    throw InvalidArgument("Root inode is not a directory");
  }
  // The mode follows the 2-byte type field; in the example above it lies at inode table start +
  // 8194 + 2 + 48 + 2.
  return inode + 2;
}

void restore_root_mode(const fs::path& path, int mode) {
  const std::vector<std::uint8_t> image = read_whole_file(path);
  // Only the twelve permission, set-id and sticky bits may be set.
  if (mode < 0 || mode > 4095) throw InvalidArgument("Invalid root permissions");
  const std::size_t at = root_mode_offset(image);

  // Only the two mode bytes are written, in place: the file's length and every other byte stay.
  std::vector<std::uint8_t> field;
  append_le<std::uint16_t>(field, static_cast<std::uint16_t>(mode));
  // Opening for both read and write keeps the file from being truncated.
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(at));
  out.write(reinterpret_cast<const char*>(field.data()), 2);
  out.flush();
  // The stream state covers the seek, write and flush together.
  if (!out) file_failure("cannot write image", path);
}

}  // namespace tavimor

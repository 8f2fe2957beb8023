// In-place repair of the root directory's permission bits in a SquashFS 4.0 image packed with
// uncompressed inodes (a packer that cannot set them derives them from the packed folder).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace tavimor {

// Finds where the root inode's 2-byte mode field lies in the raw image, after walking the
// uncompressed inode metadata blocks up to the root's block. Fails with InvalidArgument:
// "Expected SquashFS 4.0", "Root correction requires uncompressed inodes", "Invalid inode table
// bounds", "Truncated inode metadata", "Invalid uncompressed inode block", "Invalid root inode
// reference", "Root inode is not a directory". Reads nothing outside image.
std::size_t root_mode_offset(std::span<const std::uint8_t> image);

// Sets the root directory's mode (0 to 4095) of the image file at path, changing only those two
// bytes. Fails with InvalidArgument "Invalid root permissions" or as root_mode_offset() does,
// before writing anything; with std::filesystem_error when the file cannot be read or written.
void restore_root_mode(const std::filesystem::path& path, int mode);

}  // namespace tavimor

// SquashFS fixtures made by the real tools: source trees, mksquashfs images, and what unsquashfs
// lists and extracts from them.
#pragma once

#include "support/files.h"
#include "support/process.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tavimor::test {


// Packs source into image with mksquashfs: fixed times, no extended attributes, owner and group
// forced to 1000, plus the extra options given (e.g. {"-comp", "xz"}, {"-noI"}).
void make_image(const std::filesystem::path& source, const std::filesystem::path& image,
                const std::vector<std::string>& options = {});

// Extends a file with zero bytes to size, like a partition dump.
void pad_file(const std::filesystem::path& path, std::uintmax_t size);

// A realistic resource tree: nested folders, modes with set-id and sticky bits, an empty file, an
// empty folder, a file larger than one data block, names with "+", "-", "_" and ".".
void make_resource_tree(const std::filesystem::path& root);

struct ListedEntry {
  bool directory = false;
  int mode = 0;
  std::uint64_t size = 0;
  std::string sha256;  // empty for folders
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  bool operator==(const ListedEntry&) const = default;
};

// What unsquashfs reports for an image: "unsquashfs -lln" for names, types, modes and owners,
// "unsquashfs -d" for file contents (their sizes and digests). Names are relative to the root;
// the root is "". Folder sizes are 0.
std::map<std::string, ListedEntry> unsquashfs_entries(const std::filesystem::path& image,
                                                      const std::filesystem::path& scratch);

// Digest and size of every file and folder under root, by relative name ("" for root itself);
// modes are left 0.
std::map<std::string, ListedEntry> tree_entries(const std::filesystem::path& root);

}  // namespace tavimor::test

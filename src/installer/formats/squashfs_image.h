// An open SquashFS 4.0 image on libsquashfs: the superblock, then on demand the tables needed to
// walk the entry tree and read file contents. Trailing bytes after the filesystem are ignored;
// the reader goes by the superblock's table positions.
#pragma once

#include <sqfs/dir_reader.h>
#include <sqfs/inode.h>
#include <sqfs/super.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavimor {

// The SquashFS reader could not make sense of an image (corrupt tables, unsupported version or
// compressor, a file that cannot be decompressed).
class SquashfsError : public std::runtime_error {
 public:
  SquashfsError(const std::string& action, int code);
};

struct SqfsDestroy {
  void operator()(void* object) const;
};
struct SqfsFree {
  void operator()(void* memory) const;
};
using InodePtr = std::unique_ptr<sqfs_inode_generic_t, SqfsFree>;

// One entry of a directory listing, with its inode.
struct DirectoryEntry {
  std::string name;
  InodePtr inode;
};

class SquashfsImage {
 public:
  // Opens an image file and reads its superblock. Fails with std::filesystem_error when the file
  // cannot be opened, SquashfsError when the superblock is not a valid SquashFS 4.0 one.
  explicit SquashfsImage(const std::filesystem::path& path);
  // The same over bytes in memory, which must outlive the image.
  explicit SquashfsImage(std::span<const std::uint8_t> bytes);
  ~SquashfsImage();
  SquashfsImage(const SquashfsImage&) = delete;
  SquashfsImage& operator=(const SquashfsImage&) = delete;

  const sqfs_super_t& super() const { return super_; }

  // Loads the compressor, the ID, directory and fragment tables. Fails with SquashfsError.
  void load_tables();

  // The calls below need load_tables() first and fail with SquashfsError on a corrupt image.
  InodePtr root_inode();
  // Lists a directory inode in on-disk order, stopping after at most limit entries so that a
  // hostile directory cannot grow memory without bound.
  std::vector<DirectoryEntry> list_directory(const sqfs_inode_generic_t& directory,
                                             std::size_t limit);
  std::uint32_t uid(const sqfs_inode_generic_t& inode) const;
  std::uint32_t gid(const sqfs_inode_generic_t& inode) const;
  // The content size a regular file inode declares.
  std::uint64_t file_size(const sqfs_inode_generic_t& inode) const;
  // Streams a regular file's whole content to sink in pieces of at most one data block.
  void read_file(const sqfs_inode_generic_t& inode,
                 const std::function<void(std::span<const std::uint8_t>)>& sink);

 private:
  void read_super();

  std::unique_ptr<sqfs_file_t, SqfsDestroy> file_;
  sqfs_super_t super_{};
  std::unique_ptr<sqfs_compressor_t, SqfsDestroy> compressor_;
  std::unique_ptr<sqfs_id_table_t, SqfsDestroy> ids_;
  std::unique_ptr<sqfs_dir_reader_t, SqfsDestroy> directories_;
  std::unique_ptr<sqfs_data_reader_t, SqfsDestroy> data_;
  std::vector<std::uint8_t> block_;
};

}  // namespace tavimor

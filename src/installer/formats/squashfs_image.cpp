/*
 * Wraps libsquashfs to read an image from a file or from memory. The constructor opens the source
 * and reads the superblock. load_tables then creates the decompressor and the ID, directory and
 * fragment tables that the later calls use, so it must run before root_inode, list_directory, uid,
 * gid or read_file. Each library result goes through check, which turns a negative code into a
 * SquashfsError naming the action and the error. Library objects are owned through SqfsDestroy;
 * inodes and directory entries are owned through SqfsFree.
 */
#include "formats/squashfs_image.h"

#include <sqfs/compressor.h>
#include <sqfs/data_reader.h>
#include <sqfs/dir.h>
#include <sqfs/error.h>
#include <sqfs/id_table.h>
#include <sqfs/io.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "formats/lzo_compressor.h"

namespace tavimor {
namespace {

std::string error_name(int code) {
  switch (code) {
    case SQFS_ERROR_ALLOC:
      return "out of memory";
    case SQFS_ERROR_IO:
      return "read error";
    case SQFS_ERROR_COMPRESSOR:
      return "decompression error";
    case SQFS_ERROR_CORRUPTED:
      return "corrupted image";
    case SQFS_ERROR_UNSUPPORTED:
      return "unsupported format";
    case SQFS_ERROR_OVERFLOW:
      return "numeric overflow";
    case SQFS_ERROR_OUT_OF_BOUNDS:
      return "location out of bounds";
    case SFQS_ERROR_SUPER_MAGIC:
      return "not a SquashFS image";
    case SFQS_ERROR_SUPER_VERSION:
      return "unsupported SquashFS version";
    case SQFS_ERROR_SUPER_BLOCK_SIZE:
      return "invalid block size";
    case SQFS_ERROR_NOT_DIR:
      return "not a directory";
    case SQFS_ERROR_NO_ENTRY:
      return "no such entry";
    case SQFS_ERROR_LINK_LOOP:
      return "link loop";
    case SQFS_ERROR_NOT_FILE:
      return "not a file";
    default:
      return "error " + std::to_string(code);
  }
}

// Zero and positive results pass, because a directory read returns a positive value at the end of
// a listing.
void check(int code, const char* action) {
  if (code < 0) throw SquashfsError(action, code);
}

// A read-only libsquashfs file over borrowed bytes; the interface struct comes first.
struct MemoryFile {
  sqfs_file_t interface;
  std::span<const std::uint8_t> bytes;
};

const MemoryFile* memory(const sqfs_file_t* file) {
  return reinterpret_cast<const MemoryFile*>(file);
}

sqfs_file_t* open_memory_file(std::span<const std::uint8_t> bytes) {
  auto* file = new MemoryFile{};
  file->bytes = bytes;
  file->interface.base.destroy = [](sqfs_object_t* object) {
    delete reinterpret_cast<MemoryFile*>(object);
  };
  file->interface.base.copy = [](const sqfs_object_t* object) {
    const auto* original = reinterpret_cast<const MemoryFile*>(object);
    return reinterpret_cast<sqfs_object_t*>(new (std::nothrow) MemoryFile(*original));
  };
  file->interface.read_at = [](sqfs_file_t* self, sqfs_u64 offset, void* buffer, size_t size) {
    const auto bytes = memory(self)->bytes;
    // offset is compared before the subtraction, so the difference cannot wrap. Example: with 100
    // bytes, offset 90 and size 20 leave 10 < 20, so the read fails.
    if (offset > bytes.size() || bytes.size() - offset < size) return int{SQFS_ERROR_OUT_OF_BOUNDS};
    // Skipped for a zero size, so memcpy never receives a buffer for an empty read.
    if (size > 0) std::memcpy(buffer, bytes.data() + offset, size);
    return 0;
  };
  // Writing and truncation both fail, so the borrowed bytes are only ever read.
  file->interface.write_at = [](sqfs_file_t*, sqfs_u64, const void*, size_t) {
    return int{SQFS_ERROR_IO};
  };
  file->interface.get_size = [](const sqfs_file_t* self) {
    return static_cast<sqfs_u64>(memory(self)->bytes.size());
  };
  file->interface.truncate = [](sqfs_file_t*, sqfs_u64) { return int{SQFS_ERROR_IO}; };
  return &file->interface;
}

bool is_file(const sqfs_inode_generic_t& inode) {
  return inode.base.type == SQFS_INODE_FILE || inode.base.type == SQFS_INODE_EXT_FILE;
}

}  // namespace

SquashfsError::SquashfsError(const std::string& action, int code)
    : std::runtime_error("SquashFS reader cannot " + action + ": " + error_name(code)) {}

void SqfsDestroy::operator()(void* object) const { sqfs_destroy(object); }
void SqfsFree::operator()(void* memory) const { sqfs_free(memory); }

SquashfsImage::SquashfsImage(const std::filesystem::path& path)
    : file_(sqfs_open_file(path.c_str(), SQFS_FILE_OPEN_READ_ONLY)) {
  if (!file_) {
    throw std::filesystem::filesystem_error("cannot open image", path,
                                            std::error_code(errno, std::generic_category()));
  }
  read_super();
}

SquashfsImage::SquashfsImage(std::span<const std::uint8_t> bytes) : file_(open_memory_file(bytes)) {
  read_super();
}

SquashfsImage::~SquashfsImage() = default;

void SquashfsImage::read_super() {
  check(sqfs_super_read(&super_, file_.get()), "read the superblock");
}

void SquashfsImage::load_tables() {
  sqfs_compressor_t* compressor = nullptr;
  // LZO images use this program's own decompressor; other images go through the library's
  // configuration for the id in the superblock.
  if (super_.compression_id == SQFS_COMP_LZO) {
    compressor = create_lzo_decompressor(super_.block_size);
  } else {
    sqfs_compressor_config_t config{};
    check(sqfs_compressor_config_init(&config, static_cast<SQFS_COMPRESSOR>(super_.compression_id),
                                      super_.block_size, SQFS_COMP_FLAG_UNCOMPRESS),
          "set up the decompressor");
    check(sqfs_compressor_create(&config, &compressor), "create the decompressor");
  }
  // Owned from here on, so a later throw still releases it.
  compressor_.reset(compressor);

  // The ID table, the directory reader and the data reader below all take the compressor, so it is
  // set up first.
  ids_.reset(sqfs_id_table_create(0));
  if (!ids_) throw std::bad_alloc();
  check(sqfs_id_table_read(ids_.get(), file_.get(), &super_, compressor_.get()),
        "read the ID table");

  directories_.reset(sqfs_dir_reader_create(&super_, compressor_.get(), file_.get(), 0));
  if (!directories_) throw std::bad_alloc();

  data_.reset(sqfs_data_reader_create(file_.get(), super_.block_size, compressor_.get(), 0));
  if (!data_) throw std::bad_alloc();
  check(sqfs_data_reader_load_fragment_table(data_.get(), &super_), "read the fragment table");
  // The buffer holds one block, which caps each piece that read_file passes on.
  block_.resize(super_.block_size);
}

InodePtr SquashfsImage::root_inode() {
  sqfs_inode_generic_t* inode = nullptr;
  check(sqfs_dir_reader_get_root_inode(directories_.get(), &inode), "read the root inode");
  return InodePtr(inode);
}

std::vector<DirectoryEntry> SquashfsImage::list_directory(const sqfs_inode_generic_t& directory,
                                                          std::size_t limit) {
  check(sqfs_dir_reader_open_dir(directories_.get(), &directory, 0), "open a directory");
  std::vector<DirectoryEntry> entries;
  // Stops at limit even when more entries remain.
  while (entries.size() < limit) {
    sqfs_dir_entry_t* raw = nullptr;
    const int result = sqfs_dir_reader_read(directories_.get(), &raw);
    check(result, "read a directory");
    // A positive result means the listing has ended.
    if (result > 0) break;
    // Owns the entry so that it is freed whether the inode read succeeds or throws.
    std::unique_ptr<sqfs_dir_entry_t, SqfsFree> entry(raw);
    sqfs_inode_generic_t* inode = nullptr;
    // Reads the inode of the entry just returned.
    check(sqfs_dir_reader_get_inode(directories_.get(), &inode), "read an inode");
    // The name is stored with its length minus one and no terminator.
    entries.push_back({std::string(reinterpret_cast<const char*>(entry->name),
                                   static_cast<std::size_t>(entry->size) + 1),
                       InodePtr(inode)});
  }
  return entries;
}

std::uint32_t SquashfsImage::uid(const sqfs_inode_generic_t& inode) const {
  sqfs_u32 id = 0;
  // The inode stores an index into the ID table; this resolves it to the numeric owner.
  check(sqfs_id_table_index_to_id(ids_.get(), inode.base.uid_idx, &id), "resolve an owner");
  return id;
}

std::uint32_t SquashfsImage::gid(const sqfs_inode_generic_t& inode) const {
  sqfs_u32 id = 0;
  check(sqfs_id_table_index_to_id(ids_.get(), inode.base.gid_idx, &id), "resolve a group");
  return id;
}

std::uint64_t SquashfsImage::file_size(const sqfs_inode_generic_t& inode) const {
  sqfs_u64 size = 0;
  check(sqfs_inode_get_file_size(&inode, &size), "read a file size");
  return size;
}

void SquashfsImage::read_file(const sqfs_inode_generic_t& inode,
                              const std::function<void(std::span<const std::uint8_t>)>& sink) {
  if (!is_file(inode)) throw SquashfsError("read a file", SQFS_ERROR_NOT_FILE);
  const std::uint64_t size = file_size(inode);
  // Example: a 300000-byte file with 131072-byte blocks is read as 131072, 131072 and 37856 bytes.
  for (std::uint64_t offset = 0; offset < size;) {
    const auto wanted =
        static_cast<sqfs_u32>(std::min<std::uint64_t>(block_.size(), size - offset));
    const sqfs_s32 read = sqfs_data_reader_read(data_.get(), &inode, offset, block_.data(), wanted);
    check(read, "read file data");
    // A zero count would never advance offset, so it is treated as corruption instead of looping.
    if (read == 0) throw SquashfsError("read file data", SQFS_ERROR_CORRUPTED);
    sink(std::span<const std::uint8_t>(block_.data(), static_cast<std::size_t>(read)));
    offset += static_cast<std::uint64_t>(read);
  }
}

}  // namespace tavimor

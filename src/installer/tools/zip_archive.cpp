/*
 * Wraps a read-only libzip archive: opening it, reading each entry's name, declared size and Unix
 * mode, finding a member by name, and writing one member to disk. write_member streams a member
 * into a staged sibling file and renames that over the target only after the whole content has
 * been read, its CRC accepted by libzip and its length matched against the declared size. A
 * StagedFile guard removes the staged copy on any throw, so a failed member never reaches the
 * target.
 */
#include "tools/zip_archive.h"

#include <zip.h>

#include <array>
#include <fstream>
#include <stdexcept>

#include "common/errors.h"

namespace tavimor {

namespace fs = std::filesystem;

namespace {

struct FileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Removes the staged copy unless it was kept.
struct StagedFile {
  fs::path path;
  bool kept = false;
  // Errors are ignored so that the destructor, which may run during an exception, never throws.
  ~StagedFile() {
    std::error_code ignored;
    if (!kept) fs::remove(path, ignored);
  }
};

}  // namespace

// zip_discard closes the archive without writing anything back, which suits a read-only archive.
void ZipArchive::Close::operator()(zip* archive) const { zip_discard(archive); }

ZipArchive::ZipArchive(const fs::path& path) {
  int code = 0;
  // On failure libzip sets code, which is turned into a readable message below.
  archive_.reset(zip_open(path.c_str(), ZIP_RDONLY, &code));
  if (!archive_) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string message = std::string("Cannot open zip archive: ") + zip_error_strerror(&error);
    zip_error_fini(&error);
    throw std::runtime_error(message);
  }
}

std::uint64_t ZipArchive::size() const {
  return static_cast<std::uint64_t>(zip_get_num_entries(archive_.get(), 0));
}

ZipEntry ZipArchive::entry(std::uint64_t index) const {
  zip_stat_t stat;
  zip_stat_init(&stat);
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  // Both the name and the size must be reported valid, since extract relies on each.
  if (zip_stat_index(archive_.get(), index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) ||
      !(stat.valid & ZIP_STAT_SIZE) ||
      zip_file_get_external_attributes(archive_.get(), index, 0, &system, &attributes) != 0) {
    throw std::runtime_error(std::string("Damaged zip archive: ") + zip_strerror(archive_.get()));
  }
  // The Unix mode sits in the top 16 bits: attributes 0xA1FF0000 give 0xA1FF, octal 0120777, a
  // symbolic link.
  return ZipEntry{stat.name, stat.size, attributes >> 16};
}

std::uint64_t ZipArchive::locate(const std::string& name) const {
  // Flags 0 ask libzip for an exact, case-sensitive match of the full name.
  zip_int64_t index = zip_name_locate(archive_.get(), name.c_str(), 0);
  if (index < 0) throw std::runtime_error("Zip archive lacks " + name);
  return static_cast<std::uint64_t>(index);
}

void ZipArchive::write_member(std::uint64_t index, const fs::path& target) const {
  // Reading the entry first also fails early, with "Damaged zip archive", for an unreadable index.
  const std::uint64_t declared = entry(index).size;
  std::unique_ptr<zip_file_t, FileClose> member(zip_fopen_index(archive_.get(), index, 0));
  if (!member) {
    throw std::runtime_error(std::string("Damaged zip member: ") + zip_strerror(archive_.get()));
  }
  // The staged copy sits beside the target, so the final rename stays within one folder.
  StagedFile staged{fs::path(target).concat(".partial-member")};
  std::ofstream out(staged.path, std::ios::binary | std::ios::trunc);
  if (!out) {
    throw fs::filesystem_error("Cannot write file", staged.path,
                               std::make_error_code(std::errc::permission_denied));
  }
  std::array<char, 65536> buffer;
  std::uint64_t total = 0;
  while (true) {
    // The CRC is checked only when the last read reaches the end, so nothing is kept before that.
    zip_int64_t length = zip_fread(member.get(), buffer.data(), buffer.size());
    if (length < 0) {
      throw std::runtime_error(std::string("Damaged zip member: ") +
                               zip_file_strerror(member.get()));
    }
    if (length == 0) break;
    total += static_cast<std::uint64_t>(length);
    // Checked before the piece is written. For a declared size of 100000, reads of 65536 and 34464
    // reach it exactly; a 34465-byte second read stops here.
    if (total > declared) throw InvalidArgument("Unexpected archive path or size");
    out.write(buffer.data(), length);
  }
  out.close();
  if (!out) {
    throw fs::filesystem_error("Cannot write file", staged.path,
                               std::make_error_code(std::errc::io_error));
  }
  // A member that ends early is refused even if its CRC matched.
  if (total != declared) throw std::runtime_error("Damaged zip member: short content");
  fs::rename(staged.path, target);
  // Set only after the rename succeeds; if rename throws, the guard removes the staged copy.
  staged.kept = true;
}

}  // namespace tavimor

/*
 * Unpacks the members of a zip archive under a destination folder, checking each selected member
 * before it is written. The destination is resolved first, so every member path can be compared
 * against it. The running total of declared sizes is bounded here, and ZipArchive::write_member
 * refuses any member that yields more than its declared size.
 */
#include "tools/extract.h"

#include "common/errors.h"
#include "common/paths.h"
#include "tools/zip_archive.h"

namespace tavimor {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t TYPE_MASK = 0170000;
constexpr std::uint32_t SYMBOLIC_LINK = 0120000;

}  // namespace

void extract(const fs::path& archive, const fs::path& destination,
             const std::optional<std::set<std::string>>& names) {
  const fs::path root = fs::weakly_canonical(fs::absolute(destination));
  fs::create_directories(root);
  const ZipArchive zip(archive);
  std::uint64_t total = 0;
  for (std::uint64_t index = 0; index < zip.size(); ++index) {
    const ZipEntry entry = zip.entry(index);
    if (names && !names->contains(entry.name)) continue;
    total += entry.size;
    // weakly_canonical resolves "..", and links that already exist under root, so a name such as
    // "a/../../x" gives a path that lies_within rejects. Each entry is checked before anything is
    // written for it.
    const fs::path target = fs::weakly_canonical(root / fs::path(entry.name));
    if (total > MAX_EXTRACT_BYTES || entry.name.find_first_of("\\:") != std::string::npos ||
        !lies_within(target, root) || (entry.unix_mode & TYPE_MASK) == SYMBOLIC_LINK) {
      throw InvalidArgument("Unexpected archive path or size");
    }
    // A name ending in a slash is a directory entry and gets no content.
    if (entry.name.ends_with('/')) {
      fs::create_directories(target);
    } else {
      fs::create_directories(target.parent_path());
      zip.write_member(index, target);
    }
  }
}

}  // namespace tavimor

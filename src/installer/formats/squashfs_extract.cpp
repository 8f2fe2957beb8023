/*
 * Writes an image's folders and files under a new directory. extract_stock reads the layout once,
 * then creates the destination and reads the image again with a TreeWriter as the sink. TreeWriter
 * turns directory and file callbacks into created folders and files. It keeps one open stream and
 * its path between file_begin, file_data and file_end, so it handles one file at a time. Each name
 * is resolved against the root before it is used.
 */
#include "formats/squashfs_extract.h"

#include <fstream>
#include <system_error>

#include "common/errors.h"
#include "formats/squashfs_image.h"

namespace tavimor {
namespace {
namespace fs = std::filesystem;

bool lies_inside(const fs::path& target, const fs::path& root) {
  // The result is empty when the paths share no root and starts with .. when the target lies
  // outside root. Example: with root /b, /b/x gives x and /etc gives ../etc; root itself gives .
  // and is accepted.
  const fs::path relative = target.lexically_relative(root);
  return !relative.empty() && *relative.begin() != "..";
}

class TreeWriter : public EntrySink {
 public:
  explicit TreeWriter(fs::path root) : root_(std::move(root)) {}

  void directory(const std::string& name) override {
    if (name.empty()) return;  // the root is the destination itself
    fs::create_directories(target(name));
  }

  void file_begin(const std::string& name) override {
    path_ = target(name);
    fs::create_directories(path_.parent_path());
    // trunc replaces any earlier file of the same name.
    out_.open(path_, std::ios::binary | std::ios::trunc);
    if (!out_) fail();
  }

  void file_data(std::span<const std::uint8_t> data) override {
    out_.write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
    if (!out_) fail();
  }

  void file_end() override {
    // Closing flushes the stream; a failed flush sets failbit, which is checked below.
    out_.close();
    if (!out_) fail();
  }

 private:
  // An absolute name replaces the root when joined; resolving catches that and ".." alike.
  fs::path target(const std::string& name) const {
    const fs::path joined = root_ / name;
    // root_ is already canonical, so both sides are compared in resolved form, and links that
    // already exist under the joined path are followed.
    if (!lies_inside(fs::weakly_canonical(joined), root_)) {
      throw InvalidArgument("Resource path escapes backup");
    }
    return joined;
  }

  [[noreturn]] void fail() const {
    throw fs::filesystem_error("cannot write extracted file", path_,
                               std::make_error_code(std::errc::io_error));
  }

  fs::path root_;
  fs::path path_;
  std::ofstream out_;
};

}  // namespace

Layout extract_stock(const fs::path& original, const fs::path& destination) {
  SquashfsImage image(original);
  // This first pass reads the whole layout before the destination is touched.
  Layout result = read_layout(image);

  // The root is resolved before the checks so that TreeWriter compares resolved targets with a
  // resolved root.
  const fs::path root = fs::weakly_canonical(fs::absolute(destination));
  // symlink_status also counts a dangling link as existing.
  if (fs::exists(fs::symlink_status(root))) throw InvalidArgument("Use a new backup directory");
  fs::create_directories(root);

  TreeWriter writer(root);
  read_layout(image, &writer);
  return result;
}

}  // namespace tavimor

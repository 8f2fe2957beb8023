/*
 * Builds SquashFS fixtures with mksquashfs and describes a folder or an image as a map from a
 * slash-separated path to a ListedEntry, with the root as the empty name. tree_entries fills the
 * type, and for files the size and SHA-256, from disk. unsquashfs_entries takes type, mode and
 * owner from the unsquashfs listing and size and hash from an extraction, so the two maps can be
 * compared.
 */
#include "support/squashfs_fixtures.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "common/sha256.h"
#include "support/process.h"

namespace tavimor::test {
namespace fs = std::filesystem;

void make_image(const fs::path& source, const fs::path& image,
                const std::vector<std::string>& options) {
  // Zero times, owner 1000:1000 and no xattrs make the image reproducible; -noappend replaces an
  // old image, and the caller's options come last.
  std::vector<std::string> arguments = {"mksquashfs",
                                        source.string(),
                                        image.string(),
                                        "-noappend",
                                        "-quiet",
                                        "-no-progress",
                                        "-no-xattrs",
                                        "-all-time",
                                        "0",
                                        "-mkfs-time",
                                        "0",
                                        "-force-uid",
                                        "1000",
                                        "-force-gid",
                                        "1000"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  run_checked(arguments);
}

// Sets the file to exactly size bytes, filling with zeros when it grows.
void pad_file(const fs::path& path, std::uintmax_t size) { fs::resize_file(path, size); }

void make_resource_tree(const fs::path& root) {
  // A fixed seed gives the same 300000 noise bytes on every run.
  std::mt19937 generator(42);
  std::string noise(300000, '\0');
  for (auto& c : noise) c = static_cast<char>(generator());
  // The files include a 0600 file, a setuid script, a large random library, an empty file and a
  // name with plus, dash, dot and underscore.
  write_file(root / "etc/EasyUI.cfg", "{\"startup\": \"zkgui\"}\n", 0644);
  write_file(root / "etc/secret.conf", "key=value\n", 0600);
  write_file(root / "bin/tool", "#!/bin/sh\necho tool\n", 04755);
  write_file(root / "lib/libfont+ui-1.0_x.so", noise, 0755);
  write_file(root / "ui/images/empty.png", "", 0644);
  // Icon i is 500 + 37i bytes taken from offset 1000i of the noise, so icon 11 is 907 bytes from
  // offset 11000.
  for (int i = 0; i < 12; ++i) {
    write_file(root / "ui/images" / ("icon" + std::to_string(i) + ".png"),
               noise.substr(static_cast<std::size_t>(i) * 1000, 500 + i * 37), 0644);
  }
  fs::create_directories(root / "data/empty");
  fs::create_directories(root / "tmp");
  // Folder modes are set after their contents exist: a sticky world-writable tmp, an etc closed to
  // others and a root of 0755.
  fs::permissions(root / "tmp", static_cast<fs::perms>(01777));
  fs::permissions(root / "etc", static_cast<fs::perms>(0750));
  fs::permissions(root, static_cast<fs::perms>(0755));
}

namespace {

// Reads the ten-character ls form: the expected letter, s or t in a place sets that bit, and s or
// S in the owner or group execute place, or t or T in the last place, adds setuid, setgid or
// sticky; drwxr-sr-x gives 02755.
int mode_bits(const std::string& text) {
  int mode = 0;
  const char* letters = "rwxrwxrwx";
  for (int i = 0; i < 9; ++i) {
    const char c = text[1 + i];
    if (c == letters[i] || c == 's' || c == 't') mode |= 1 << (8 - i);
  }
  if (text[3] == 's' || text[3] == 'S') mode |= 04000;
  if (text[6] == 's' || text[6] == 'S') mode |= 02000;
  if (text[9] == 't' || text[9] == 'T') mode |= 01000;
  return mode;
}

}  // namespace

std::map<std::string, ListedEntry> tree_entries(const fs::path& root) {
  std::map<std::string, ListedEntry> entries;
  // The walk never yields the root, so it is added as a directory under the empty name.
  entries[""].directory = true;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(item.path(), root).generic_string();
    ListedEntry& entry = entries[name];
    entry.directory = item.is_directory();
    if (!entry.directory) {
      entry.size = item.file_size();
      entry.sha256 = sha256_file(item.path());
    }
  }
  return entries;
}

std::map<std::string, ListedEntry> unsquashfs_entries(const fs::path& image,
                                                      const fs::path& scratch) {
  std::map<std::string, ListedEntry> entries;
  std::istringstream listing(run_checked({"unsquashfs", "-lln", image.string()}));
  for (std::string line; std::getline(listing, line);) {
    std::istringstream fields(line);
    std::string permissions, owner, size, date, time, path;
    fields >> permissions >> owner >> size >> date >> time;
    std::getline(fields >> std::ws, path);
    const std::string prefix = "squashfs-root";
    // Only lines with a path under squashfs-root are entries; the root itself becomes the empty
    // name, and each child drops its leading slash.
    if (path.rfind(prefix, 0) != 0) continue;
    std::string name = path.substr(prefix.size());
    if (!name.empty()) name.erase(0, 1);
    ListedEntry& entry = entries[name];
    entry.directory = permissions[0] == 'd';
    entry.mode = mode_bits(permissions);
    const auto slash = owner.find('/');
    entry.uid = static_cast<std::uint32_t>(std::stoul(owner.substr(0, slash)));
    entry.gid = static_cast<std::uint32_t>(std::stoul(owner.substr(slash + 1)));
  }
  const fs::path tree = scratch / "unsquashfs-tree";
  run_checked(
      {"unsquashfs", "-quiet", "-no-progress", "-no-xattrs", "-d", tree.string(), image.string()});
  // Size and hash come from a full extraction, which is then removed from scratch.
  for (const auto& [name, extracted] : tree_entries(tree)) {
    ListedEntry& entry = entries[name];
    entry.size = extracted.size;
    entry.sha256 = extracted.sha256;
  }
  fs::remove_all(tree);
  return entries;
}

}  // namespace tavimor::test

/*
 * Walks a SquashFS resource image depth first from the root and builds a Layout of each accepted
 * entry. It rejects the whole image at the first name, type, owner, extended-attribute or size
 * rule that an entry breaks. A stack of Pending name-and-inode pairs drives the walk: each popped
 * entry is checked and its record is built, with file content streamed through a SHA-256 digest
 * and, when one is given, an EntrySink. The record is then stored with Layout::add, and a
 * directory's children are pushed with their full slash-joined paths. Layout keeps records in a
 * vector for walk order and in a name-to-position map for lookup.
 */
#include "formats/squashfs_layout.h"

#include <limits>
#include <string_view>

#include "common/errors.h"
#include "common/sha256.h"
#include "formats/squashfs_image.h"

namespace tavimor {
namespace {

// An all-ones table start marks a table that the image does not have.
constexpr std::uint64_t NO_TABLE = std::numeric_limits<std::uint64_t>::max();

// Accepts only ASCII letters, digits and the four marks _ . / + -, whatever the locale.
bool allowed_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '/' || c == '+' || c == '-';
}

// Splits at each '/' and compares every component, so "a/../b" and ".." match but "a..b" does not.
bool has_parent_component(std::string_view name) {
  for (std::size_t start = 0;;) {
    const std::size_t end = name.find('/', start);
    if (name.substr(start, end - start) == "..") return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

void check_name(const std::string& name) {
  if (name.empty()) return;  // the root
  for (char c : name) {
    if (!allowed_character(c)) throw InvalidArgument("Unsupported resource filename");
  }
  if (has_parent_component(name)) throw InvalidArgument("Unsupported resource filename");
}

[[noreturn]] void size_exceeded() { throw InvalidArgument("Unexpected resource size"); }

struct Pending {
  std::string name;
  InodePtr inode;
};

}  // namespace

void Layout::add(const std::string& name, ResourceEntry entry) {
  // A new name gets the next vector position; a repeated name finds its old slot and only the
  // record is replaced, so size() counts distinct names.
  const auto [position, inserted] = index_.try_emplace(name, entries_.size());
  if (inserted) {
    entries_.emplace_back(name, std::move(entry));
  } else {
    entries_[position->second].second = std::move(entry);
  }
}

const ResourceEntry* Layout::find(const std::string& name) const {
  const auto position = index_.find(name);
  // The pointer points into entries_, so a later add that grows the vector invalidates it.
  return position == index_.end() ? nullptr : &entries_[position->second].second;
}

Layout layout(const std::filesystem::path& path) {
  SquashfsImage image(path);
  return read_layout(image);
}

Layout read_layout(SquashfsImage& image, EntrySink* sink) {
  if (image.super().xattr_id_table_start != NO_TABLE) {
    throw InvalidArgument("Resource extended attributes are not supported");
  }
  // Every file has at most one fragment, so an accepted image has no more fragment blocks than
  // entries; the reader would otherwise allocate the table at whatever size the superblock claims.
  if (image.super().fragment_entry_count > MAX_RESOURCE_ENTRIES) size_exceeded();
  image.load_tables();

  Layout result;
  std::vector<Pending> pending;
  pending.push_back({"", image.root_inode()});
  // The root counts as the first listed entry.
  std::size_t listed = 1;
  std::uint64_t content = 0;
  while (!pending.empty()) {
    Pending entry = std::move(pending.back());
    pending.pop_back();
    const sqfs_inode_generic_t& inode = *entry.inode;
    // Names are checked when they are popped, before any sink call, so a sink never receives a
    // rejected name.
    check_name(entry.name);
    const auto type = inode.base.type;
    const bool directory = type == SQFS_INODE_DIR || type == SQFS_INODE_EXT_DIR;
    const bool file = type == SQFS_INODE_FILE || type == SQFS_INODE_EXT_FILE;
    if ((!directory && !file) || image.uid(inode) != RESOURCE_OWNER ||
        image.gid(inode) != RESOURCE_OWNER) {
      throw InvalidArgument("Unsupported resource type or ownership");
    }

    ResourceEntry record{inode.base.mode & 07777, directory, 0, std::nullopt};
    if (file) {
      record.size = image.file_size(inode);
      // Subtracting instead of adding cannot overflow, since content never exceeds the limit: with
      // 30 MiB already counted, a 3 MiB file is over the 2 MiB left and fails before any of it is
      // read.
      if (record.size > MAX_RESOURCE_BYTES - content) size_exceeded();
      content += record.size;
      Sha256 digest;
      if (sink) sink->file_begin(entry.name);
      image.read_file(inode, [&](std::span<const std::uint8_t> data) {
        digest.update(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        if (sink) sink->file_data(data);
      });
      if (sink) sink->file_end();
      record.sha256 = digest.hex();
    } else {
      if (sink) sink->directory(entry.name);
      // With 4000 entries listed, at most 97 children are asked for; if 97 come back, listed
      // reaches 4097 and the walk fails.
      auto children = image.list_directory(inode, MAX_RESOURCE_ENTRIES - listed + 1);
      listed += children.size();
      if (listed > MAX_RESOURCE_ENTRIES) size_exceeded();
      // Reversed onto the stack, so entries come off in the reader's order, depth first.
      for (auto child = children.rbegin(); child != children.rend(); ++child) {
        const std::string name = entry.name.empty() ? child->name : entry.name + "/" + child->name;
        pending.push_back({name, std::move(child->inode)});
      }
    }
    result.add(entry.name, std::move(record));
  }
  return result;
}

}  // namespace tavimor

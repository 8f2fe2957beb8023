// The layout of a resource image: every entry's type, permission bits, size and content digest,
// for images of the expected shape only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavimor {

class SquashfsImage;

inline constexpr std::uint32_t RESOURCE_OWNER = 1000;
inline constexpr std::size_t MAX_RESOURCE_ENTRIES = 4096;
inline constexpr std::uint64_t MAX_RESOURCE_BYTES = 33554432;

struct ResourceEntry {
  int mode = 0;  // permission, set-id and sticky bits, without the file type
  bool directory = false;
  std::uint64_t size = 0;             // content bytes of a regular file, 0 for a directory
  std::optional<std::string> sha256;  // lower-case hex of the content; none for a directory
  bool operator==(const ResourceEntry&) const = default;
};

// Entry records by name ("" is the root), kept in the order the image was walked.
class Layout {
 public:
  // Stores a record; a name seen before keeps its place and gets the new record.
  void add(const std::string& name, ResourceEntry entry);
  const ResourceEntry* find(const std::string& name) const;
  std::size_t size() const { return entries_.size(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  bool operator==(const Layout& other) const { return entries_ == other.entries_; }

 private:
  std::vector<std::pair<std::string, ResourceEntry>> entries_;
  std::unordered_map<std::string, std::size_t> index_;
};

// Receives the entries of a walk as they are accepted, so extraction can write them.
class EntrySink {
 public:
  virtual ~EntrySink() = default;
  virtual void directory(const std::string& name) = 0;
  virtual void file_begin(const std::string& name) = 0;
  virtual void file_data(std::span<const std::uint8_t> data) = 0;
  virtual void file_end() = 0;
};

// Describes every entry of the image at path. Fails with InvalidArgument:
// "Resource extended attributes are not supported" (any extended-attribute table),
// "Unsupported resource filename" (a name outside [A-Za-z0-9_./+-]+ or with a ".." component),
// "Unsupported resource type or ownership" (not a regular file or directory, or not owned by
// 1000:1000), "Unexpected resource size" (more than 4096 entries or 32 MiB of content).
// A file that cannot be read fails with std::filesystem_error, a corrupt image with SquashfsError.
Layout layout(const std::filesystem::path& path);

// The same over an open image; each accepted entry also goes to sink when one is given. The
// entry and content limits stop the walk as soon as they are passed, so memory and time stay
// bounded on hostile images.
Layout read_layout(SquashfsImage& image, EntrySink* sink = nullptr);

}  // namespace tavimor

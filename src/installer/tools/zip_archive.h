// A read-only zip archive over libzip.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

struct zip;

namespace tavimor {

struct ZipEntry {
  std::string name;
  std::uint64_t size = 0;       // declared uncompressed size
  std::uint32_t unix_mode = 0;  // upper 16 bits of the external attributes
};

class ZipArchive {
 public:
  // Opens the archive; fails with std::runtime_error when it is missing or not a zip archive.
  explicit ZipArchive(const std::filesystem::path& path);

  std::uint64_t size() const;
  // Fails with std::runtime_error when the central directory entry cannot be read.
  ZipEntry entry(std::uint64_t index) const;
  // The index of the member with exactly this name; fails with std::runtime_error when absent.
  std::uint64_t locate(const std::string& name) const;

  // Writes the member's content to target, replacing any file there, but only once the whole
  // member has been read and its CRC-32 checked; a failed member leaves target as it was. Fails
  // with std::runtime_error for a damaged member, "Unexpected archive path or size" when it yields
  // more than its declared size, or std::filesystem_error.
  void write_member(std::uint64_t index, const std::filesystem::path& target) const;

 private:
  struct Close {
    void operator()(zip* archive) const;
  };
  std::unique_ptr<zip, Close> archive_;
};

}  // namespace tavimor

// A small ELF reader over explicit fields: the file header, sections by name, section contents
// and strings. Every offset is checked against the file before it is read; ELF32 and ELF64 in
// either byte order are understood, so callers decide what they accept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavimor {

inline constexpr std::uint16_t EM_ARM = 40;

struct ElfSection {
  std::string name;
  std::uint32_t type = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint32_t link = 0;
  std::uint32_t info = 0;
};

class ElfFile {
 public:
  // Reads the file and its identity (class, byte order, machine); the section headers are read
  // on first use, so a caller can refuse a file by its identity alone. Fails with
  // std::filesystem_error when the file cannot be read, and with InvalidArgument "Malformed ELF
  // file" when it is not ELF or, once sections are used, a header or section lies outside it.
  explicit ElfFile(const std::filesystem::path& path);

  bool is_64() const { return is_64_; }
  bool little_endian() const { return little_; }
  std::uint16_t machine() const { return machine_; }

  // The first section of that name, or none.
  const ElfSection* section(std::string_view name) const;
  // The section at an index; fails with "Malformed ELF file" when there is none.
  const ElfSection& section_at(std::size_t index) const;
  // A section's bytes; its range was checked when the file was read.
  std::string_view contents(const ElfSection& section) const;

  // Fields at an offset inside `bytes`, in the file's byte order; fail with "Malformed ELF file"
  // when they would run past the end.
  std::uint64_t field(std::string_view bytes, std::uint64_t offset, std::size_t width) const;
  // The NUL-terminated string at an offset of a string table section.
  std::string string_at(const ElfSection& table, std::uint64_t offset) const;

 private:
  const std::vector<ElfSection>& sections() const;

  std::string data_;
  bool is_64_ = false;
  bool little_ = true;
  std::uint16_t machine_ = 0;
  mutable std::optional<std::vector<ElfSection>> sections_;
};

// Fails with InvalidArgument "Malformed ELF file".
[[noreturn]] void malformed_elf();

}  // namespace tavimor

/*
 * Reads a whole ELF file into memory and decodes its identification and section header table,
 * checking every offset before use. The constructor checks the magic, class and byte order and
 * reads the machine field. The section list is decoded on first use and cached. Every multi-byte
 * read goes through field, which honours the file's byte order and fails with InvalidArgument
 * "Malformed ELF file" instead of reading out of bounds.
 */
#include "formats/elf_reader.h"
#include "common/files.h"


#include "common/errors.h"

namespace tavimor {

namespace {

constexpr std::uint32_t SHT_NOBITS = 8;

}  // namespace

void malformed_elf() { throw InvalidArgument("Malformed ELF file"); }

ElfFile::ElfFile(const std::filesystem::path& path) {
  data_ = read_file(path);

  std::string_view all(data_);
  if (all.size() < 16 || all.substr(0, 4) !=
                             "\x7f"
                             "ELF")
    malformed_elf();
  unsigned char elf_class = static_cast<unsigned char>(all[4]);
  unsigned char encoding = static_cast<unsigned char>(all[5]);
  // Class 1 is 32-bit and 2 is 64-bit; encoding 1 is little-endian and 2 is big-endian. Any other
  // value is rejected.
  if ((elf_class != 1 && elf_class != 2) || (encoding != 1 && encoding != 2)) malformed_elf();
  is_64_ = elf_class == 2;
  little_ = encoding == 1;
  // The machine field sits at offset 18 in both classes; field's bounds check makes a file of 16
  // to 19 bytes fail here.
  machine_ = static_cast<std::uint16_t>(field(all, 18, 2));
}

const std::vector<ElfSection>& ElfFile::sections() const {
  if (sections_) return *sections_;
  std::string_view all(data_);
  std::vector<ElfSection> sections;
  std::size_t word = is_64_ ? 8 : 4;
  std::uint64_t section_offset = field(all, is_64_ ? 40 : 32, word);
  std::uint64_t entry_size = field(all, is_64_ ? 58 : 46, 2);
  std::uint64_t count = field(all, is_64_ ? 60 : 48, 2);
  std::uint64_t names_index = field(all, is_64_ ? 62 : 50, 2);
  // A file with no sections caches an empty list and needs no name table.
  if (count == 0) return *(sections_ = std::move(sections));
  // Entries must be at least the standard header size (64 or 40 bytes), which also rules out
  // dividing by zero. Dividing the remaining length instead of multiplying count by entry_size
  // keeps the check from overflowing.
  if (entry_size < (is_64_ ? 64u : 40u) || section_offset > all.size() ||
      count > (all.size() - section_offset) / entry_size) {
    malformed_elf();
  }
  std::vector<std::uint32_t> name_offsets;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::string_view header = all.substr(section_offset + i * entry_size, entry_size);
    ElfSection section;
    name_offsets.push_back(static_cast<std::uint32_t>(field(header, 0, 4)));
    section.type = static_cast<std::uint32_t>(field(header, 4, 4));
    section.offset = field(header, is_64_ ? 24 : 16, word);
    section.size = field(header, is_64_ ? 32 : 20, word);
    section.link = static_cast<std::uint32_t>(field(header, is_64_ ? 40 : 24, 4));
    section.info = static_cast<std::uint32_t>(field(header, is_64_ ? 44 : 28, 4));
    // SHT_NOBITS sections occupy no file bytes, so their size is zeroed before the bounds check.
    if (section.type == SHT_NOBITS) section.size = 0;
    // Written as a subtraction so that offset plus size cannot overflow.
    if (section.offset > all.size() || section.size > all.size() - section.offset) malformed_elf();
    sections.push_back(section);
  }
  if (names_index >= sections.size()) malformed_elf();
  const ElfSection names = sections[names_index];
  for (std::size_t i = 0; i < sections.size(); ++i) {
    // Names are resolved only after all headers are read, because the name table may come after
    // the section being named.
    sections[i].name = string_at(names, name_offsets[i]);
  }
  return *(sections_ = std::move(sections));
}

const ElfSection* ElfFile::section(std::string_view name) const {
  for (const ElfSection& section : sections()) {
    if (section.name == name) return &section;
  }
  return nullptr;
}

const ElfSection& ElfFile::section_at(std::size_t index) const {
  if (index >= sections().size()) malformed_elf();
  return sections()[index];
}

std::string_view ElfFile::contents(const ElfSection& section) const {
  // Offsets and sizes were checked when the sections were read, so the view stays inside data_.
  return std::string_view(data_).substr(section.offset, section.size);
}

std::uint64_t ElfFile::field(std::string_view bytes, std::uint64_t offset,
                             std::size_t width) const {
  if (offset > bytes.size() || width > bytes.size() - offset) malformed_elf();
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    // Little-endian files are read from the highest byte down: bytes 01 02 give 0x0201
    // little-endian and 0x0102 big-endian.
    std::size_t at = little_ ? width - 1 - i : i;
    value = (value << 8) | static_cast<unsigned char>(bytes[offset + at]);
  }
  return value;
}

std::string ElfFile::string_at(const ElfSection& table, std::uint64_t offset) const {
  std::string_view strings = contents(table);
  // The name must start inside the table and end with a NUL inside it; otherwise the file is
  // malformed.
  if (offset >= strings.size()) malformed_elf();
  std::size_t end = strings.find('\0', offset);
  if (end == std::string_view::npos) malformed_elf();
  return std::string(strings.substr(offset, end - offset));
}

}  // namespace tavimor

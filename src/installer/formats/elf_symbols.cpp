/*
 * Collects the dynamic symbols and needed libraries of an ELF file through ElfFile's
 * bounds-checked field reads. symbols() first builds a map from version index to version name out
 * of the version requirement and definition sections. It then walks .dynsym in 16-byte ELF32
 * entries, filters each by binding and section index, and names it through the matching entry of
 * the .gnu.version array. needed_libraries() scans .dynamic word pairs for DT_NEEDED tags. Both
 * open the file afresh and share no state.
 */
#include "formats/elf_symbols.h"

#include <map>

#include "common/errors.h"
#include "formats/elf_reader.h"

namespace tavimor {

namespace {

// The top bit of a version index is a hidden flag; masking keeps only the index, so 0x8003 and
// 0x0003 both look up version 3.
constexpr std::uint16_t VERSION_MASK = 0x7fff;
constexpr std::uint16_t SHN_UNDEF = 0;
constexpr unsigned STB_GLOBAL = 1;
constexpr unsigned STB_WEAK = 2;
constexpr std::uint64_t DT_NULL = 0;
constexpr std::uint64_t DT_NEEDED = 1;

using VersionMap = std::map<std::uint16_t, std::string>;

// A chain of records from `start`, each giving the offset of the next relative to itself;
// bounded by the entry count so a corrupt chain cannot loop.
template <typename Visit>
void walk_chain(const ElfFile& elf, std::string_view bytes, std::uint64_t start,
                std::uint64_t count, std::size_t next_field, Visit visit) {
  std::uint64_t offset = start;
  for (std::uint64_t i = 0; i < count; ++i) {
    visit(offset);
    std::uint64_t next = elf.field(bytes, offset + next_field, 4);
    // A zero link ends the chain early; otherwise the count bounds it. Example: three records
    // linked by 20 and 20 are visited at start, start+20 and start+40.
    if (next == 0) break;
    offset += next;
  }
}

// Reads the version requirements. Each record holds its auxiliary count at +2, the offset of its
// first auxiliary at +8 and its next link at +12. Each auxiliary holds its version index at +6,
// its name at +8 and its next link at +12. The section's info field gives the record count and its
// link gives the string table.
void add_requirements(const ElfFile& elf, VersionMap& versions) {
  const ElfSection* section = elf.section(".gnu.version_r");
  if (!section) return;
  std::string_view bytes = elf.contents(*section);
  const ElfSection& strings = elf.section_at(section->link);
  walk_chain(elf, bytes, 0, section->info, 12, [&](std::uint64_t need) {
    std::uint64_t aux_count = elf.field(bytes, need + 2, 2);
    std::uint64_t first_aux = need + elf.field(bytes, need + 8, 4);
    walk_chain(elf, bytes, first_aux, aux_count, 12, [&](std::uint64_t aux) {
      auto index = static_cast<std::uint16_t>(elf.field(bytes, aux + 6, 2) & VERSION_MASK);
      versions[index] = elf.string_at(strings, elf.field(bytes, aux + 8, 4));
    });
  });
}

// Reads the version definitions. Each record holds its index at +4, its first auxiliary at +12 and
// its next link at +16; only the first auxiliary's name, at its +0, is used. This runs after the
// requirements, so a definition overwrites a requirement with the same index.
void add_definitions(const ElfFile& elf, VersionMap& versions) {
  const ElfSection* section = elf.section(".gnu.version_d");
  if (!section) return;
  std::string_view bytes = elf.contents(*section);
  const ElfSection& strings = elf.section_at(section->link);
  walk_chain(elf, bytes, 0, section->info, 16, [&](std::uint64_t definition) {
    auto index = static_cast<std::uint16_t>(elf.field(bytes, definition + 4, 2) & VERSION_MASK);
    std::uint64_t aux = definition + elf.field(bytes, definition + 12, 4);
    versions[index] = elf.string_at(strings, elf.field(bytes, aux, 4));
  });
}

}  // namespace

std::set<std::string> symbols(const std::filesystem::path& path, bool undefined) {
  ElfFile elf(path);
  // The identity is checked before any section is used, so a foreign file is refused without its
  // section headers being parsed.
  if (elf.is_64() || !elf.little_endian() || elf.machine() != EM_ARM) {
    throw InvalidArgument("Expected an ELF32 little-endian ARM component");
  }
  const ElfSection* table = elf.section(".dynsym");
  if (!table) throw InvalidArgument("Dynamic symbol table missing");
  VersionMap versions;
  add_requirements(elf, versions);
  add_definitions(elf, versions);
  // May be absent; then every symbol keeps its plain name.
  const ElfSection* version_table = elf.section(".gnu.version");

  std::string_view entries = elf.contents(*table);
  const ElfSection& strings = elf.section_at(table->link);
  constexpr std::size_t ENTRY_SIZE = 16;
  std::set<std::string> result;
  // Each ELF32 symbol is 16 bytes: name offset at 0, info at 12 with the binding in its high four
  // bits, and section index at 14. The integer division ignores a trailing partial entry.
  for (std::size_t position = 0; position < entries.size() / ENTRY_SIZE; ++position) {
    std::string_view entry = entries.substr(position * ENTRY_SIZE, ENTRY_SIZE);
    std::string name = elf.string_at(strings, elf.field(entry, 0, 4));
    // Unnamed entries, such as the null symbol at index 0, are skipped.
    if (name.empty()) continue;
    unsigned binding = static_cast<unsigned>(elf.field(entry, 12, 1)) >> 4;
    bool defined = elf.field(entry, 14, 2) != SHN_UNDEF;
    // Required means undefined and not weak; provided means defined with global or weak binding.
    // Local symbols are never kept.
    bool keep = undefined ? !defined && binding != STB_WEAK
                          : defined && (binding == STB_GLOBAL || binding == STB_WEAK);
    if (!keep) continue;
    std::string named = name;
    if (version_table) {
      // The version array holds one 2-byte entry per symbol, so symbol 5's index is at byte 10.
      auto index = static_cast<std::uint16_t>(
          elf.field(elf.contents(*version_table), position * 2, 2) & VERSION_MASK);
      // Indices 0 and 1 mean local and global with no named version, so such symbols stay plain.
      if (index > 1) {
        auto version = versions.find(index);
        if (version == versions.end()) throw InvalidArgument("Unresolved ELF symbol version");
        // A symbol whose name equals its version's name keeps its plain name.
        if (version->second != name) named = name + "@" + version->second;
      }
    }
    result.insert(named);
    // Provided symbols also appear under their plain name; required ones appear only under the
    // versioned name.
    if (!undefined) result.insert(name);
  }
  return result;
}

std::vector<std::string> needed_libraries(const std::filesystem::path& path) {
  ElfFile elf(path);
  const ElfSection* dynamic = elf.section(".dynamic");
  if (!dynamic) throw InvalidArgument("Dynamic section missing");
  std::string_view entries = elf.contents(*dynamic);
  // Each dynamic entry is a tag word followed by a value word, so an ELF32 entry spans 8 bytes and
  // an ELF64 entry 16.
  std::size_t word = elf.is_64() ? 8 : 4;
  std::vector<std::string> libraries;
  for (std::size_t offset = 0; offset + 2 * word <= entries.size(); offset += 2 * word) {
    std::uint64_t tag = elf.field(entries, offset, word);
    // The list ends at DT_NULL; entries after it are not read.
    if (tag == DT_NULL) break;
    if (tag == DT_NEEDED) {
      // The string table is looked up only when a DT_NEEDED entry appears, so a file without one
      // never uses the section's link.
      const ElfSection& strings = elf.section_at(dynamic->link);
      libraries.push_back(elf.string_at(strings, elf.field(entries, offset + word, word)));
    }
  }
  return libraries;
}

}  // namespace tavimor

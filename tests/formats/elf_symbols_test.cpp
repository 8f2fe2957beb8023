/*
 * Tests symbols and needed_libraries against the cross toolchain's readelf on the ELF fixtures,
 * and against copies patched to break one field at a time. The readelf_ helpers turn readelf's
 * text listings into the library's own naming, or into a section's offset and index or a symbol's
 * table position. Patched uses those numbers to overwrite chosen bytes in a copy kept in a
 * temporary folder. expect_refused checks that a file is rejected with an exact InvalidArgument
 * message.
 */
#include "formats/elf_symbols.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/errors.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace tavimor {
namespace {

namespace fs = std::filesystem;
using test::run_command;

// Fixtures sit in ../fixtures/elf, next to the test binary's folder.
fs::path fixture(const std::string& name) {
  return fs::path(test::bin_dir()) / "../fixtures/elf" / name;
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream stream(line);
  std::vector<std::string> result;
  for (std::string word; stream >> word;) result.push_back(word);
  return result;
}

// The symbol set as arm-linux-gnueabihf-readelf reports the file, in our naming.
std::set<std::string> readelf_symbols(const fs::path& file, bool undefined) {
  test::ProcessResult listing =
      run_command({"arm-linux-gnueabihf-readelf", "--dyn-syms", "-W", file.string()});
  EXPECT_EQ(listing.status, 0) << listing.err;
  std::set<std::string> result;
  std::istringstream lines(listing.out);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> field = words(line);
    // Keeps only table rows, whose first field is an index ending in ':' like "5:", and skips the
    // Num: header. Columns 4, 6 and 7 hold the bind, the section index and the name.
    if (field.size() < 8 || field[0].back() != ':' || field[0] == "Num:") continue;
    const std::string& bind = field[4];
    bool defined = field[6] != "UND";
    bool keep =
        undefined ? !defined && bind != "WEAK" : defined && (bind == "GLOBAL" || bind == "WEAK");
    if (!keep) continue;
    std::string name = field[7];
    // A default version's @@ becomes @, so f@@V1 reads f@V1. A name whose version equals itself,
    // like VER_1@VER_1, stays plain.
    if (std::size_t twin = name.find("@@"); twin != std::string::npos) name.erase(twin, 1);
    std::size_t at = name.find('@');
    std::string plain = name.substr(0, at);
    if (at != std::string::npos && name.substr(at + 1) == plain) name = plain;
    result.insert(name);
    // Provisions also answer to the plain name, so old_api@VER_2 adds old_api; requirements keep
    // only the versioned name.
    if (!undefined) result.insert(plain);
  }
  return result;
}

std::vector<std::string> readelf_needed(const fs::path& file) {
  test::ProcessResult listing =
      run_command({"arm-linux-gnueabihf-readelf", "-d", "-W", file.string()});
  std::vector<std::string> result;
  std::istringstream lines(listing.out);
  for (std::string line; std::getline(lines, line);) {
    std::size_t open = line.find("Shared library: [");
    if (open != std::string::npos) {
      // Skips the 17 characters of "Shared library: [" and keeps the text up to the closing
      // bracket, in listing order.
      open += 17;
      result.push_back(line.substr(open, line.find(']', open) - open));
    }
  }
  return result;
}

// A section's file offset and its index, as readelf -S reports them.
std::pair<std::uint32_t, int> readelf_section(const fs::path& file, const std::string& name) {
  test::ProcessResult listing =
      run_command({"arm-linux-gnueabihf-readelf", "-S", "-W", file.string()});
  std::istringstream lines(listing.out);
  for (std::string line; std::getline(lines, line);) {
    std::size_t bracket = line.find('[');
    if (bracket == std::string::npos || line.find(']') == std::string::npos) continue;
    // The fields after the bracket are name, type, address and offset, so the hex offset is field
    // 3. Reading after ] copes with padding such as "[ 1]", and stoi skips that padding when it
    // reads the index.
    std::vector<std::string> field = words(line.substr(line.find(']') + 1));
    if (field.size() > 3 && field[0] == name) {
      return {static_cast<std::uint32_t>(std::stoul(field[3], nullptr, 16)),
              std::stoi(line.substr(bracket + 1))};
    }
  }
  ADD_FAILURE() << name << " not in " << file;
  return {0, 0};
}

int readelf_symbol_index(const fs::path& file, const std::string& name) {
  test::ProcessResult listing =
      run_command({"arm-linux-gnueabihf-readelf", "--dyn-syms", "-W", file.string()});
  std::istringstream lines(listing.out);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> field = words(line);
    // The first row whose name before any @ matches wins; stoi reads "5:" as 5.
    if (field.size() >= 8 && field[7].substr(0, field[7].find('@')) == name)
      return std::stoi(field[0]);
  }
  ADD_FAILURE() << name << " not in " << file;
  return 0;
}

// A copy of a fixture with some little-endian values overwritten.
class Patched {
 public:
  explicit Patched(const std::string& name) : path_(dir_ / name) {
    fs::copy_file(fixture(name), path_);
  }
  Patched& set(std::uint64_t offset, std::uint64_t value, int width) {
    std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    // Writes the low byte first, so set(x, 0x8002, 2) stores 02 and then 80.
    for (int i = 0; i < width; ++i) file.put(static_cast<char>(value >> (8 * i)));
    return *this;
  }
  std::uint32_t read32(std::uint64_t offset) const {
    std::ifstream file(path_, std::ios::binary);
    file.seekg(static_cast<std::streamoff>(offset));
    unsigned char bytes[4] = {};
    file.read(reinterpret_cast<char*>(bytes), 4);
    // The top byte is widened to 32 bits before the shift, so the shift never lands in int's sign
    // bit.
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  }
  Patched& truncate(std::uintmax_t size) {
    fs::resize_file(path_, size);
    return *this;
  }
  const fs::path& path() const { return path_; }

 private:
  // Declared before path_, so the folder exists when path_ is built from it.
  test::TempDir dir_;
  fs::path path_;
};

void expect_refused(const fs::path& file, const std::string& message) {
  try {
    // Any other exception type escapes and fails the test.
    symbols(file, true);
    ADD_FAILURE() << file << " was accepted";
  } catch (const InvalidArgument& failure) {
    EXPECT_EQ(failure.what(), message) << file;
  }
}

TEST(ElfSymbols, EveryFixtureAnswersAsReadelfReportsIt) {
  for (const char* name : {"libconsumer.so", "libprovider.so", "libplain.so", "libzkgui.so",
                           "libnoversion.so", "libzkgui-foreign.so"}) {
    for (bool undefined : {true, false}) {
      EXPECT_EQ(symbols(fixture(name), undefined), readelf_symbols(fixture(name), undefined))
          << name << (undefined ? " requirements" : " provisions");
    }
  }
}

TEST(ElfSymbols, RequirementsKeepVersionsAndSkipWeakReferences) {
  std::set<std::string> needed = symbols(fixture("libconsumer.so"), true);
  EXPECT_TRUE(needed.contains("puts@GLIBC_2.4"));
  EXPECT_TRUE(needed.contains("old_api@VER_2"));
  EXPECT_TRUE(needed.contains("plain_function"));  // from a library without versions
  EXPECT_FALSE(needed.contains("maybe_missing"));  // undefined weak
  EXPECT_FALSE(needed.contains("puts"));           // only the versioned name
}

TEST(ElfSymbols, ProvisionsNameHiddenVersionsWeakSymbolsAndPlainNames) {
  std::set<std::string> provided = symbols(fixture("libprovider.so"), false);
  for (const char* name : {"old_api@VER_1", "old_api@VER_2", "old_api", "soft_default@VER_1",
                           "soft_default", "shared_counter@VER_1", "VER_1", "VER_2"}) {
    EXPECT_TRUE(provided.contains(name)) << name;
  }
  EXPECT_FALSE(provided.contains("VER_1@VER_1"));  // a name equal to its version stays plain
  EXPECT_FALSE(provided.contains("helper"));
}

TEST(ElfSymbols, WithoutVersionTableNamesStayPlain) {
  std::set<std::string> needed = symbols(fixture("libnoversion.so"), true);
  EXPECT_TRUE(needed.contains("puts"));
  EXPECT_FALSE(needed.contains("puts@GLIBC_2.4"));
}

TEST(ElfSymbols, VersionIndexIsMaskedAndMustBeKnown) {
  auto [versions, section] = readelf_section(fixture("libconsumer.so"), ".gnu.version");
  int position = readelf_symbol_index(fixture("libconsumer.so"), "plain_function");
  Patched hidden("libconsumer.so");
  // .gnu.version holds one 2-byte entry per dynamic symbol, in table order. 0x8002 is index 2 with
  // the top hidden bit set, and that bit must be masked off.
  hidden.set(versions + 2u * static_cast<unsigned>(position), 0x8002, 2);
  std::set<std::string> needed = symbols(hidden.path(), true);
  EXPECT_TRUE(needed.contains("plain_function@VER_1")) << "index 2 names VER_1 in this file";

  Patched unknown("libconsumer.so");
  // Index 5 names no version in this file.
  unknown.set(versions + 2u * static_cast<unsigned>(position), 5, 2);
  expect_refused(unknown.path(), "Unresolved ELF symbol version");
}

TEST(ElfSymbols, LocalDefinitionsAreNotProvided) {
  auto [table, section] = readelf_section(fixture("libconsumer.so"), ".dynsym");
  int position = readelf_symbol_index(fixture("libconsumer.so"), "consumer_entry");
  Patched local("libconsumer.so");
  // Symbol entries are 16 bytes long, and byte 12 holds st_info.
  local.set(table + 16u * static_cast<unsigned>(position) + 12, 0x02, 1);  // STB_LOCAL, STT_FUNC
  EXPECT_FALSE(symbols(local.path(), false).contains("consumer_entry"));
  EXPECT_TRUE(symbols(fixture("libconsumer.so"), false).contains("consumer_entry"));
}

TEST(ElfSymbols, OtherArchitecturesAndMissingTablesAreRefused) {
  const std::string wrong = "Expected an ELF32 little-endian ARM component";
  expect_refused(fixture("libhost.so"), wrong);
  Patched big_endian("libplain.so");
  // Setting byte 5 to 2 marks big-endian data; setting byte 4 to 2 on the next copy marks a 64-bit
  // class.
  expect_refused(big_endian.set(5, 2, 1).path(), wrong);
  Patched wide("libplain.so");
  expect_refused(wide.set(4, 2, 1).path(), wrong);
  expect_refused(fixture("static"), "Dynamic symbol table missing");
  expect_refused(fixture("consumer.o"), "Dynamic symbol table missing");
}

TEST(ElfSymbols, NeededLibrariesFollowTheDynamicSection) {
  for (const char* name : {"libconsumer.so", "libzkgui-foreign.so", "libplain.so", "libhost.so"}) {
    EXPECT_EQ(needed_libraries(fixture(name)), readelf_needed(fixture(name))) << name;
  }
  // Order matters: the list follows the dynamic section's entries.
  EXPECT_EQ(needed_libraries(fixture("libconsumer.so")),
            (std::vector<std::string>{"libprovider.so", "libplain.so", "libc.so.6"}));
  for (const char* name : {"static", "consumer.o"}) {
    try {
      needed_libraries(fixture(name));
      ADD_FAILURE() << name;
    } catch (const InvalidArgument& failure) {
      EXPECT_STREQ(failure.what(), "Dynamic section missing");
    }
  }
}

TEST(ElfSymbols, TruncatedAndCorruptFilesFailCleanly) {
  std::uintmax_t size = fs::file_size(fixture("libconsumer.so"));
  for (std::uintmax_t length : {std::uintmax_t{0}, std::uintmax_t{4}, std::uintmax_t{20},
                                std::uintmax_t{51}, size / 2, size - 1}) {
    Patched cut("libconsumer.so");
    EXPECT_THROW(symbols(cut.truncate(length).path(), true), InvalidArgument) << length;
    EXPECT_THROW(needed_libraries(cut.path()), InvalidArgument) << length;
  }
  Patched names("libconsumer.so");
  // Byte 50 is the section name table index and byte 32 the section header offset; each is pushed
  // far past the end of the file.
  EXPECT_THROW(symbols(names.set(50, 0xffff, 2).path(), true), InvalidArgument);
  Patched headers("libconsumer.so");
  EXPECT_THROW(symbols(headers.set(32, 0xfffffff0, 4).path(), true), InvalidArgument);

  auto [offset, index] = readelf_section(fixture("libconsumer.so"), ".dynsym");
  Patched link("libconsumer.so");
  // Section headers are 40 bytes long. .dynsym's link field at +24 is set to a section that does
  // not exist, and its offset at +16 to a point beyond the file.
  std::uint32_t header = link.read32(32) + 40u * static_cast<unsigned>(index);
  EXPECT_THROW(symbols(link.set(header + 24, 999, 4).path(), true), InvalidArgument);
  Patched far("libconsumer.so");
  EXPECT_THROW(symbols(far.set(header + 16, 0x7ffffff0, 4).path(), true), InvalidArgument);

  auto [requirements, r_index] = readelf_section(fixture("libconsumer.so"), ".gnu.version_r");
  Patched chain("libconsumer.so");  // vn_aux of the first requirement points far outside
  EXPECT_THROW(symbols(chain.set(requirements + 8, 0x7fffffff, 4).path(), true), InvalidArgument);
}

TEST(ElfSymbols, UnreadableFileFailsWithTheFileSystemsError) {
  // A missing file raises the file system's error rather than InvalidArgument.
  EXPECT_THROW(symbols("/nonexistent/lib.so", true), fs::filesystem_error);
}

}  // namespace
}  // namespace tavimor

/*
 * Tests layout, which reads a SquashFS image into a Layout mapping each path (the root as the
 * empty name, listed first) to its mode, directory flag, size and optional SHA-256. Results are
 * checked against unsquashfs's listing for several compressors and packing options, and the
 * refusal tests pin which images are rejected and with which message: unsupported entry types,
 * owners, names, extended attributes, and more than 4096 entries or 33554432 content bytes.
 * Failures that come from reading rather than from these rules surface as filesystem or runtime
 * errors, not InvalidArgument.
 */
#include "formats/squashfs_layout.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "common/errors.h"
#include "support/squashfs_fixtures.h"
#include "support/temp_dir.h"

namespace tavimor {
namespace {
namespace fs = std::filesystem;
using test::ListedEntry;

// Converts a Layout into the unsquashfs listing form; directories have no digest, so they get an
// empty string, and both owners are RESOURCE_OWNER because layout refuses any other owner.
std::map<std::string, ListedEntry> as_listing(const Layout& layout) {
  std::map<std::string, ListedEntry> entries;
  for (const auto& [name, record] : layout) {
    entries[name] = {record.directory,           record.mode,    record.size,
                     record.sha256.value_or(""), RESOURCE_OWNER, RESOURCE_OWNER};
  }
  return entries;
}

// Returns the InvalidArgument message or "accepted"; read failures of other types escape.
std::string layout_failure(const fs::path& image) {
  try {
    layout(image);
  } catch (const InvalidArgument& error) {
    return error.what();
  }
  return "accepted";
}

struct Packing {
  const char* name;
  std::vector<std::string> options;
};

TEST(SquashfsLayout, EqualsWhatUnsquashfsSeesForEveryCompressor) {
  test::TempDir dir;
  test::make_resource_tree(dir / "src");
  const std::vector<Packing> packings = {
      {"gzip", {"-comp", "gzip"}},
      {"xz", {"-comp", "xz"}},
      {"lzo", {"-comp", "lzo"}},
      {"lz4", {"-comp", "lz4"}},
      {"zstd", {"-comp", "zstd"}},
      {"gzip-noI", {"-comp", "gzip", "-noI"}},
      {"lzo-noI", {"-comp", "lzo", "-noI"}},
      {"xz-no-fragments", {"-comp", "xz", "-no-fragments"}},
      {"root-mode", {"-comp", "xz", "-root-mode", "0700"}},
  };
  for (const auto& packing : packings) {
    SCOPED_TRACE(packing.name);
    const fs::path image = dir / (std::string(packing.name) + ".img");
    test::make_image(dir / "src", image, packing.options);
    const auto expected = test::unsquashfs_entries(image, dir.path());
    const Layout found = layout(image);
    EXPECT_EQ(as_listing(found), expected);
    // Layout's own count is compared too, since the listing map would fold any repeated name into
    // one key.
    EXPECT_EQ(found.size(), expected.size());

    test::pad_file(image, 8388608);
    EXPECT_EQ(layout(image), found) << "trailing bytes after the filesystem change nothing";
  }
}

TEST(SquashfsLayout, RecordsTheEntryFields) {
  test::TempDir dir;
  test::make_resource_tree(dir / "src");
  test::make_image(dir / "src", dir / "a.img");
  const Layout found = layout(dir / "a.img");
  // find returns a pointer, null for an absent name as the last check shows.
  ASSERT_NE(found.find(""), nullptr);
  EXPECT_EQ(*found.find(""), (ResourceEntry{0755, true, 0, std::nullopt}));
  EXPECT_EQ(*found.find("tmp"), (ResourceEntry{01777, true, 0, std::nullopt}));
  EXPECT_EQ(found.find("bin/tool")->mode, 04755);
  EXPECT_EQ(*found.find("ui/images/empty.png"),
            (ResourceEntry{0644, false, 0,
                           "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}));
  EXPECT_EQ(found.begin()->first, "") << "the root comes first";
  EXPECT_EQ(found.find("missing"), nullptr);
}

struct Refusal {
  const char* name;
  std::function<void(const fs::path& source)> prepare;
  std::vector<std::string> options;
  const char* message;
};

// With count 0 this only creates the folder, which the entry-limit cases use to recreate a removed
// root.
void add_files(const fs::path& folder, int count, const std::string& content = "") {
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    std::ofstream(folder / ("f" + std::to_string(i))) << content;
  }
}

TEST(SquashfsLayout, RefusesImagesOutsideTheExpectedShape) {
  const std::vector<Refusal> cases = {
      {"symbolic link",
       [](const fs::path& s) { fs::create_symlink("etc/EasyUI.cfg", s / "link"); },
       {},
       "Unsupported resource type or ownership"},
      {"name with a space",
       [](const fs::path& s) { test::write_file(s / "ui/a b.png", "x"); },
       {},
       "Unsupported resource filename"},
      {"non-ASCII name",
       [](const fs::path& s) { test::write_file(s / "ui/\xc3\xa4.png", "x"); },
       {},
       "Unsupported resource filename"},
      {"4097 entries",
       [](const fs::path& s) {
         // Entries: root, a with 2047 files, b with 2046 files, and c: 1 + 1 + 2047 + 1 + 2046 + 1
         // = 4097, one over the limit.
         fs::remove_all(s);
         add_files(s / "a", 2047);
         add_files(s / "b", 2046);
         add_files(s, 0);
         std::ofstream(s / "c") << "";
       },
       {},
       "Unexpected resource size"},
      {"33554433 content bytes",
       [](const fs::path& s) {
         fs::remove_all(s);
         // One file of 33554432 bytes plus one of 1 byte gives 33554433, one over the content
         // limit.
         add_files(s, 1, std::string(33554432, 'a'));
         std::ofstream(s / "one-more") << "b";
       },
       {},
       "Unexpected resource size"},
      {"device node",
       [](const fs::path&) {},
       {"-p", "dev C 0 0600 1000 1000 1 3"},
       "Unsupported resource type or ownership"},
  };
  test::TempDir dir;
  for (const auto& refusal : cases) {
    SCOPED_TRACE(refusal.name);
    const fs::path source = dir / "src";
    // Each case starts from a fresh resource tree so earlier edits do not leak in.
    fs::remove_all(source);
    test::make_resource_tree(source);
    refusal.prepare(source);
    test::make_image(source, dir / "refused.img", refusal.options);
    EXPECT_EQ(layout_failure(dir / "refused.img"), refusal.message);
  }
}

TEST(SquashfsLayout, AcceptsExactlyTheEntryAndContentLimits) {
  test::TempDir dir;
  // The root, 2 folders of 2046 and 2045 files and 2 more files: 4096 entries.
  add_files(dir / "src/a", 2046);
  add_files(dir / "src/b", 2045);
  add_files(dir / "src", 0);
  // Content: 33554431 bytes here plus 1 byte in d is exactly 33554432.
  std::ofstream(dir / "src/c") << std::string(33554432 - 1, 'a');
  std::ofstream(dir / "src/d") << "b";
  test::make_image(dir / "src", dir / "limits.img");
  const Layout found = layout(dir / "limits.img");
  EXPECT_EQ(found.size(), 4096u);
  std::uint64_t total = 0;
  for (const auto& [name, record] : found) total += record.size;
  EXPECT_EQ(total, 33554432u);
}

TEST(SquashfsLayout, EveryEntryMustBeOwnedBy1000TheRootIncluded) {
  // The packer's forced owner would override a single entry's, so owners come from the source.
  test::TempDir dir;
  for (const char* owned_by_root : {"", "etc/EasyUI.cfg", "ui/images"}) {
    SCOPED_TRACE(owned_by_root);
    fs::remove_all(dir / "src");
    test::make_resource_tree(dir / "src");
    for (const auto& item : fs::recursive_directory_iterator(dir / "src")) {
      ASSERT_EQ(lchown(item.path().c_str(), 1000, 1000), 0);
    }
    // An empty name refers to the source folder itself, so the first case makes only the root
    // owned by 0.
    ASSERT_EQ(lchown((dir / "src" / owned_by_root).c_str(), 0, 0), 0);
    // No -force-uid, so mksquashfs stores the owners set above; xattrs are left out so only
    // ownership can fail.
    test::run_checked({"mksquashfs", (dir / "src").string(), (dir / "a.img").string(), "-noappend",
                       "-quiet", "-no-progress", "-no-xattrs"});
    EXPECT_EQ(layout_failure(dir / "a.img"), "Unsupported resource type or ownership");
  }
}

TEST(SquashfsLayout, RefusesExtendedAttributesBeforeReadingEntries) {
  test::TempDir dir;
  test::make_resource_tree(dir / "src");
  // A symbolic link would fail the entry rules; the attribute rule must come first.
  fs::create_symlink("etc", dir / "src/link");
  const std::string value = "1";
  ASSERT_EQ(
      setxattr((dir / "src/etc/EasyUI.cfg").c_str(), "user.origin", value.data(), value.size(), 0),
      0);
  // Owners are forced to 1000 so ownership cannot be the reported failure.
  test::run_checked({"mksquashfs", (dir / "src").string(), (dir / "a.img").string(), "-noappend",
                     "-quiet", "-no-progress", "-xattrs", "-force-uid", "1000", "-force-gid",
                     "1000"});
  EXPECT_EQ(layout_failure(dir / "a.img"), "Resource extended attributes are not supported");
}

TEST(SquashfsLayout, HostileNamesAreRefused) {
  // Names the packer cannot write, put in by editing an image whose tables are uncompressed.
  test::TempDir dir;
  test::make_resource_tree(dir / "src");
  test::write_file(dir / "src/qqqqqqqqqqqqqqqq", "x");
  test::make_image(dir / "src", dir / "a.img", {"-noI"});
  std::string bytes = test::read_file(dir / "a.img");
  const auto at = bytes.find("qqqqqqqqqqqqqqqq");
  ASSERT_NE(at, std::string::npos);
  // The replacement is also 16 bytes ("../" plus 13 q's), so the image stays structurally intact
  // and only the name is rejected.
  bytes.replace(at, 16, "../qqqqqqqqqqqqq");
  std::ofstream(dir / "dots.img", std::ios::binary) << bytes;
  EXPECT_EQ(layout_failure(dir / "dots.img"), "Unsupported resource filename");
}

TEST(SquashfsLayout, RefusesAFragmentTableLargerThanTheEntryLimit) {
  // Read as claimed, the table would take 16 bytes per fragment block before any entry is seen.
  test::TempDir dir;
  test::make_resource_tree(dir / "src");
  test::make_image(dir / "src", dir / "a.img");
  std::string bytes = test::read_file(dir / "a.img");
  bytes[16] = '\x01';  // fragment block count, little-endian at 16: 4097
  bytes[17] = '\x10';
  bytes[18] = bytes[19] = '\0';
  test::write_file(dir / "a.img", bytes);
  // The claimed 4097 fragment blocks exceed the entry limit, so the size message comes before the
  // table is read.
  EXPECT_EQ(layout_failure(dir / "a.img"), "Unexpected resource size");
}

TEST(SquashfsLayout, UnreadableImagesFailWithTheReadersFailure) {
  test::TempDir dir;
  // A missing file fails while opening, with a filesystem_error.
  EXPECT_THROW(layout(dir / "missing.img"), fs::filesystem_error);
  test::write_file(dir / "junk.img", std::string(4096, 'j'));
  // 4096 bytes of junk and an image cut in half both fail while reading, as runtime_error rather
  // than InvalidArgument.
  EXPECT_THROW(layout(dir / "junk.img"), std::runtime_error);
  test::make_resource_tree(dir / "src");
  test::make_image(dir / "src", dir / "a.img");
  fs::resize_file(dir / "a.img", fs::file_size(dir / "a.img") / 2);
  EXPECT_THROW(layout(dir / "a.img"), std::runtime_error);
}

}  // namespace
}  // namespace tavimor

/*
 * Tests extract_stock, which unpacks a SquashFS image into a backup directory and returns the
 * image's Layout. Its output is compared with what unsquashfs writes for the same image, and the
 * refusal cases check that a rejected destination or image leaves the disk as it was, with nothing
 * written inside or outside the backup.
 */
#include "formats/squashfs_extract.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/errors.h"
#include "support/squashfs_fixtures.h"
#include "support/temp_dir.h"

namespace tavimor {
namespace {
namespace fs = std::filesystem;

// Gives the InvalidArgument message, or "extracted" when extraction returns; other exception types
// propagate.
std::string extract_failure(const fs::path& image, const fs::path& destination) {
  try {
    extract_stock(image, destination);
  } catch (const InvalidArgument& error) {
    return error.what();
  }
  return "extracted";
}

TEST(SquashfsExtract, WritesWhatUnsquashfsWritesAndReturnsTheLayout) {
  test::TempDir dir;
  test::make_resource_tree(dir / "src");
  for (const char* compressor : {"xz", "lzo"}) {
    SCOPED_TRACE(compressor);
    const fs::path image = dir / (std::string(compressor) + ".img");
    test::make_image(dir / "src", image, {"-comp", compressor});
    // Padding the image to 8 MiB adds trailing bytes past the filesystem, which extraction must
    // ignore.
    test::pad_file(image, 8388608);
    // The backup sits two folders deep under a path that does not yet exist, so missing parents
    // are created.
    const fs::path backup = dir / compressor / "nested/backup";
    const Layout extracted = extract_stock(image, backup);
    EXPECT_EQ(extracted, layout(image));

    test::run_checked({"unsquashfs", "-quiet", "-no-progress", "-d", (dir / "reference").string(),
                       image.string()});
    EXPECT_EQ(test::tree_entries(backup), test::tree_entries(dir / "reference"));
    // Removed so the next compressor's unsquashfs run gets a fresh destination.
    fs::remove_all(dir / "reference");
  }
}

TEST(SquashfsExtract, RefusesAnExistingDestinationBeforeWriting) {
  test::TempDir dir;
  test::make_resource_tree(dir / "src");
  test::make_image(dir / "src", dir / "a.img");
  fs::create_directories(dir / "empty");
  EXPECT_EQ(extract_failure(dir / "a.img", dir / "empty"), "Use a new backup directory");
  EXPECT_TRUE(fs::is_empty(dir / "empty"));
  test::write_file(dir / "file", "keep");
  EXPECT_EQ(extract_failure(dir / "a.img", dir / "file"), "Use a new backup directory");
  EXPECT_EQ(test::read_file(dir / "file"), "keep");
  // A link to an existing folder resolves to it.
  fs::create_directory_symlink(dir / "empty", dir / "link");
  EXPECT_EQ(extract_failure(dir / "a.img", dir / "link"), "Use a new backup directory");
  EXPECT_TRUE(fs::is_empty(dir / "empty"));
}

TEST(SquashfsExtract, RefusedImageWritesNothing) {
  test::TempDir dir;
  test::make_resource_tree(dir / "src");
  // A symbolic link is an unsupported entry type, so the whole image is refused and the backup
  // folder is never created.
  fs::create_symlink("etc", dir / "src/link");
  test::make_image(dir / "src", dir / "a.img");
  EXPECT_EQ(extract_failure(dir / "a.img", dir / "backup"),
            "Unsupported resource type or ownership");
  EXPECT_FALSE(fs::exists(dir / "backup"));
}

TEST(SquashfsExtract, AnAbsoluteEntryNameDoesNotEscape) {
  // The packer cannot write a name with "/", so one is put into an image with uncompressed
  // tables: an absolute path of the same length as the placeholder name.
  test::TempDir dir;
  const std::string outside = (dir / "outside").string();
  const std::string placeholder(outside.size(), 'q');
  test::make_resource_tree(dir / "src");
  test::write_file(dir / "src" / placeholder, "escaped");
  test::make_image(dir / "src", dir / "a.img", {"-noI"});
  std::string bytes = test::read_file(dir / "a.img");
  const auto at = bytes.find(placeholder);
  ASSERT_NE(at, std::string::npos);
  // Same-length replacement keeps every size and offset in the image valid, so only the name
  // differs.
  bytes.replace(at, placeholder.size(), outside);
  test::write_file(dir / "hostile.img", bytes);

  EXPECT_EQ(extract_failure(dir / "hostile.img", dir / "backup"), "Resource path escapes backup");
  EXPECT_FALSE(fs::exists(outside));
}

}  // namespace
}  // namespace tavimor

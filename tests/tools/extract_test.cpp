/*
 * Tests extract() on zip archives built by a Python helper. Members are written under a
 * destination folder, optionally limited to a set of names. A member whose path, link type or
 * declared size breaks the rules makes the whole call throw InvalidArgument with the single
 * REFUSED message. A damaged member throws a runtime_error instead and must not replace a file
 * already on disk. The fixture keeps one archive path and one destination folder per test inside a
 * temporary directory.
 */
#include "tools/extract.h"

#include <gtest/gtest.h>

#include "common/files.h"
#include "common/errors.h"
#include "common/json_forms.h"
#include "tool_fixtures.h"

namespace tavimor {
namespace {

namespace fs = std::filesystem;
using test::make_zip;
using test::read_file;
using test::TempDir;

// Every refusal reason shares this one message, so the text cannot tell the rules apart; each case
// therefore gets its own archive.
const char* const REFUSED = "Unexpected archive path or size";

class ExtractTest : public ::testing::Test {
 protected:
  // Rebuilds archive_ from the members on each call, so a loop of cases reuses one path. A refusal
  // is expected, any other exception fails the test, and a normal return is recorded without
  // stopping the loop.
  void expect_refused(const std::string& members,
                      const std::optional<std::set<std::string>>& names = std::nullopt) {
    make_zip(archive_, members);
    try {
      extract(archive_, destination_, names);
      ADD_FAILURE() << "extracted " << members;
    } catch (const InvalidArgument& error) {
      EXPECT_STREQ(error.what(), REFUSED) << members;
    }
  }

  TempDir dir_;
  // Declared after dir_ because members initialize in declaration order and this path is built
  // from dir_.
  fs::path archive_ = dir_ / "archive.zip";
  fs::path destination_ = dir_ / "out";
};

TEST_F(ExtractTest, WritesFoldersAndFilesReplacingOldOnes) {
  make_zip(archive_, R"([{"name": "bin/"}, {"name": "bin/tool.exe", "data": "new tool"},
                         {"name": "readme.txt", "data": "hello"}])");
  fs::create_directories(destination_ / "bin");
  // The old file is longer than the new one, so reading back exactly "new tool" proves it was
  // replaced and no old tail remains.
  write_text_file(destination_ / "bin/tool.exe", "old tool, longer than the new one");
  extract(archive_, destination_);
  EXPECT_EQ(read_file(destination_ / "bin/tool.exe"), "new tool");
  EXPECT_EQ(read_file(destination_ / "readme.txt"), "hello");
  // A single entry in bin shows that extraction left no temporary file beside the tool.
  EXPECT_EQ(std::distance(fs::directory_iterator(destination_ / "bin"), fs::directory_iterator()),
            1);
}

TEST_F(ExtractTest, EachHostileMemberKindIsRefusedAndNothingLandsOutside) {
  fs::create_directories(destination_);
  // A link inside the destination that points at the temporary directory, so a member under
  // link-out would land outside destination_ if the link were followed.
  fs::create_directory_symlink(dir_.path(), destination_ / "link-out");
  const char* const cases[] = {
      R"([{"name": "dir\\evil.txt", "data": "x"}])",
      R"([{"name": "C:evil.txt", "data": "x"}])",
      R"([{"name": "../evil.txt", "data": "x"}])",
      R"([{"name": "a/../../evil.txt", "data": "x"}])",
      R"([{"name": "/tmp/evil.txt", "data": "x"}])",
      R"([{"name": "link-out/evil.txt", "data": "x"}])",
      R"([{"name": "evil-link", "data": "/etc/passwd", "mode": 41471}])",
      // One real byte plus a member claiming the whole budget: the sum passes the cap.
      R"([{"name": "small.bin", "data": "x"},
          {"name": "claims-the-rest.bin", "data": "y", "declared_size": 734003200}])",
  };
  // All cases share one destination, so each refusal must leave nothing behind that could change a
  // later case.
  for (const char* members : cases) expect_refused(members);
  // The checks look where the cases aimed: the destination's parent, an absolute path, and the
  // link member's own name.
  EXPECT_FALSE(fs::exists(dir_ / "evil.txt"));
  EXPECT_FALSE(fs::exists("/tmp/evil.txt"));
  EXPECT_FALSE(fs::exists(destination_ / "evil-link"));
}

TEST_F(ExtractTest, DeclaredSizesUpToTheCapPassTheSizeRule) {
  // A one-byte member claiming the whole budget passes the size rule (a refusal would be an
  // InvalidArgument) and then fails as a damaged member, leaving nothing behind.
  make_zip(archive_, R"([{"name": "a.bin", "data": "x", "declared_size": 734003200}])");
  EXPECT_THROW(extract(archive_, destination_), std::runtime_error);
  // The failed member is not left in the destination.
  EXPECT_FALSE(fs::exists(destination_ / "a.bin"));
}

TEST_F(ExtractTest, MembersOutsideTheSelectionAreIgnoredWhateverTheyHold) {
  make_zip(archive_, R"([{"name": "../evil.txt", "data": "x"},
                         {"name": "huge.bin", "data": "x", "declared_size": 734003201},
                         {"name": "dir\\odd:name", "data": "x"},
                         {"name": "link", "data": "/etc", "mode": 41471},
                         {"name": "wanted.txt", "data": "kept"},
                         {"name": "broken.txt", "data": "bad crc", "corrupt": true}])");
  // Only wanted.txt is written. The hostile, oversized, oddly named, linked and corrupt members
  // outside the set are skipped without being checked, and a requested name missing from the
  // archive is not an error.
  extract(archive_, destination_, std::set<std::string>{"wanted.txt", "not-in-archive"});
  EXPECT_EQ(read_file(destination_ / "wanted.txt"), "kept");
  // One entry means nothing else was created, not even a folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(destination_), fs::directory_iterator()), 1);
  EXPECT_FALSE(fs::exists(dir_ / "evil.txt"));
}

TEST_F(ExtractTest, CorruptMemberIsNeverLeftOnDiskAndKeepsTheOldFile) {
  make_zip(archive_, R"([{"name": "good.txt", "data": "good"},
                         {"name": "tool.exe", "data": "corrupted content", "corrupt": true}])");
  fs::create_directories(destination_);
  write_text_file(destination_ / "tool.exe", "the working copy");
  // good.txt comes before the corrupt member, so its write survives the throw, while tool.exe
  // keeps its old bytes.
  EXPECT_THROW(extract(archive_, destination_), std::runtime_error);
  EXPECT_EQ(read_file(destination_ / "tool.exe"), "the working copy");
  EXPECT_EQ(read_file(destination_ / "good.txt"), "good");
  // Two entries mean no temporary file remains for the failed member.
  EXPECT_EQ(std::distance(fs::directory_iterator(destination_), fs::directory_iterator()), 2);
}

TEST_F(ExtractTest, DamagedOrMissingArchivesFail) {
  write_text_file(archive_, "not a zip archive");
  EXPECT_THROW(extract(archive_, destination_), std::runtime_error);
  // A missing archive fails the same way as a damaged one.
  EXPECT_THROW(extract(dir_ / "missing.zip", destination_), std::runtime_error);
}

}  // namespace
}  // namespace tavimor

/*
 * Tests verify_preserved, which compares an original SquashFS image with a rebuilt one and returns
 * the original's entry count on success. The fixture packs a source tree, then builds each
 * candidate image through build, letting a test edit the extracted tree before packing; failure
 * turns the check's InvalidArgument into its message. The forbidden-change table ties each edit to
 * the message naming the changed entry, while the boot tests show what the replace_boot flag
 * allows.
 */
#include "formats/squashfs_preserve.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/errors.h"
#include "formats/squashfs_extract.h"
#include "formats/squashfs_root_mode.h"
#include "support/squashfs_fixtures.h"
#include "support/temp_dir.h"

namespace tavimor {
namespace {
namespace fs = std::filesystem;

// Builds new images the way the image builder does: the original extracted, the boot controller
// added, modes put back from the layout, packed with uncompressed inodes, root mode restored.
class SquashfsPreserve : public ::testing::Test {
 protected:
  void SetUp() override {
    test::make_resource_tree(dir_ / "src");
    // Gives the original root a mode of 0750, which the rebuilt image must carry again for the
    // check to pass.
    fs::permissions(dir_ / "src", static_cast<fs::perms>(0750));
  }

  void pack_original() { test::make_image(dir_ / "src", original_, {"-comp", "xz"}); }

  // change edits the extracted tree before it is packed; returns the new image.
  fs::path build(const std::function<void(const fs::path& tree)>& change) {
    const fs::path tree = dir_ / "tree";
    fs::remove_all(tree);
    const Layout before = extract_stock(original_, tree);
    // The boot controller and config are written into every rebuilt tree; rewriting the config's
    // content passes, while changing its mode is refused.
    test::write_file(tree / BOOT_CONTROLLER, "#!/bin/sh\n", 0755);
    test::write_file(tree / EASYUI_CONFIG, "{\"startup\": \"tavimor\"}\n");
    // Modes are reapplied from the original's layout for every original entry, so that only a
    // change under test makes a difference.
    for (const auto& [name, record] : before) {
      fs::permissions(tree / name, static_cast<fs::perms>(record.mode));
    }
    change(tree);
    const fs::path image = dir_ / "new.img";
    test::make_image(tree, image, {"-noI"});
    // A keep-root-mode marker in the tree makes the root come out as 0777 instead of the
    // original's mode.
    restore_root_mode(image, fs::exists(tree / "keep-root-mode") ? 0777 : before.find("")->mode);
    return image;
  }

  std::string failure(const fs::path& image, bool replace_boot = false) {
    try {
      verify_preserved(original_, image, replace_boot);
    } catch (const InvalidArgument& error) {
      return error.what();
    }
    return "preserved";
  }

  test::TempDir dir_;
  fs::path original_ = dir_ / "original.img";
};

TEST_F(SquashfsPreserve, PassesARebuiltImageWithTheBootControllerAdded) {
  pack_original();
  const fs::path image = build([](const fs::path&) {});
  // The count returned equals the original's number of entries, with or without replace_boot.
  EXPECT_EQ(verify_preserved(original_, image), layout(original_).size());
  EXPECT_EQ(verify_preserved(original_, image, true), layout(original_).size());
}

struct Change {
  const char* what;
  std::function<void(const fs::path& tree)> apply;
  const char* message;
};

TEST_F(SquashfsPreserve, FailsEachForbiddenChangeWithTheEntrysName) {
  pack_original();
  const auto chmod = [](const fs::path& path, int mode) {
    fs::permissions(path, static_cast<fs::perms>(mode));
  };
  // Content changes are caught even at equal size, so the comparison is by content, not length; a
  // root change is named by the empty path, giving a message ending after the colon.
  const std::vector<Change> changes = {
      {"file removed", [](const fs::path& t) { fs::remove(t / "ui/images/icon3.png"); },
       "Original resource missing: ui/images/icon3.png"},
      {"empty folder removed", [](const fs::path& t) { fs::remove(t / "data/empty"); },
       "Original resource missing: data/empty"},
      {"content changed",
       [](const fs::path& t) { test::write_file(t / "etc/secret.conf", "k=v\n", 0600); },
       "Original resource or permissions changed: etc/secret.conf"},
      {"same size, other content",
       [](const fs::path& t) { test::write_file(t / "etc/secret.conf", "key=VALUE\n", 0600); },
       "Original resource or permissions changed: etc/secret.conf"},
      {"mode changed", [&](const fs::path& t) { chmod(t / "bin/tool", 0755); },
       "Original resource or permissions changed: bin/tool"},
      {"folder mode changed", [&](const fs::path& t) { chmod(t / "tmp", 0777); },
       "Original resource or permissions changed: tmp"},
      {"config mode changed", [&](const fs::path& t) { chmod(t / EASYUI_CONFIG, 0600); },
       "Original resource or permissions changed: etc/EasyUI.cfg"},
      {"folder became a file",
       [](const fs::path& t) {
         fs::remove_all(t / "data/empty");
         test::write_file(t / "data/empty", "", 0755);
       },
       "Original resource or permissions changed: data/empty"},
      {"root mode not restored",
       [](const fs::path& t) { test::write_file(t / "keep-root-mode", ""); },
       "Original resource or permissions changed: "},
      {"boot controller mode 0700", [&](const fs::path& t) { chmod(t / BOOT_CONTROLLER, 0700); },
       "Boot controller is not executable"},
      {"boot controller missing", [](const fs::path& t) { fs::remove(t / BOOT_CONTROLLER); },
       "Boot controller is not executable"},
      {"boot controller is a folder",
       [&](const fs::path& t) {
         // A folder with mode 0755 is still refused, so the boot controller must be a file, not
         // just carry execute bits; 0700 is refused as well.
         fs::remove(t / BOOT_CONTROLLER);
         fs::create_directory(t / BOOT_CONTROLLER);
         chmod(t / BOOT_CONTROLLER, 0755);
       },
       "Boot controller is not executable"},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    EXPECT_EQ(failure(build(change.apply)), change.message);
  }
}

TEST_F(SquashfsPreserve, BootProgramsOfTheOriginalChangeOnlyWhenReplaced) {
  test::write_file(dir_ / "src" / BOOT_CONTROLLER, "old controller", 0755);
  test::write_file(dir_ / "src" / BOOT_LIBRARY, "old library", 0644);
  pack_original();
  const fs::path image =
      build([](const fs::path& t) { test::write_file(t / BOOT_LIBRARY, "new library", 0644); });
  // Without replace_boot the original controller, overwritten by build, is reported changed.
  EXPECT_EQ(failure(image, false),
            "Original resource or permissions changed: bin/tavimor-boot-control");
  // With replace_boot the boot programs may take new content.
  EXPECT_EQ(failure(image, true), "preserved");

  const fs::path library_mode =
      build([](const fs::path& t) { test::write_file(t / BOOT_LIBRARY, "new library", 0755); });
  // Replacing still keeps the original's modes: the library going from 0644 to 0755 is refused.
  EXPECT_EQ(failure(library_mode, true),
            "Original resource or permissions changed: lib/libtavimor-boot.so");
}

}  // namespace
}  // namespace tavimor

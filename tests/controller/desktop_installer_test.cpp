/*
 * Tests how the desktop controller picks its packer tool and runs the tool step against the built
 * payload. choose_packers reads a PackerSources: a packaged tools folder, a PATH search callback,
 * a download callback, the platform and whether this is a development tree. It returns either a
 * name-to-path map or a folder of downloaded packers. The DesktopInstaller tests run the real
 * tools body, first with the normal PATH, then with an empty one.
 */
#include "controller/desktop_installer.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/files.h"
#include "common/errors.h"
#include "controller/desktop_tools.h"
#include "controller_fixtures.h"
#include "tavimor/build_settings.h"

namespace tavimor {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using PackerMap = std::map<std::string, fs::path>;

TEST(DesktopTools, PackerComesFromTheFirstSourceThatApplies) {
  TempDir dir;
  const fs::path tools = dir / "tools";
  fs::create_directory(tools);
  int downloads = 0;
  PackerSources sources;
  sources.packaged_tools = tools;
  // Always claims a hit under /usr/bin, so a case that ignores this result proves the search path
  // was not consulted.
  sources.find_program = [](std::string_view name) -> std::optional<fs::path> {
    return fs::path("/usr/bin") / name;
  };
  // Counts calls, so the test can tell which cases fell back to downloading.
  sources.download_packers = [&] {
    ++downloads;
    return fs::path("downloaded-packers");
  };

  struct Case {
    const char* name;
    Platform platform;
    bool development_tree;
    const char* packaged_file;  // created in tools/ when set
    Packers expected;
  };
  // On Windows only a packaged "mksquashfs.exe" counts, and Windows downloads even in a
  // development tree; only the non-Windows development case uses the search path.
  const Case cases[] = {
      {"packaged linux", Platform::other, false, "mksquashfs",
       PackerMap{{"mksquashfs", tools / "mksquashfs"}}},
      {"packaged windows", Platform::windows, false, "mksquashfs.exe",
       PackerMap{{"mksquashfs", tools / "mksquashfs.exe"}}},
      {"windows without packer downloads", Platform::windows, true, nullptr,
       fs::path("downloaded-packers")},
      {"windows ignores the other system's name", Platform::windows, false, "mksquashfs",
       fs::path("downloaded-packers")},
      {"development tree uses the search path", Platform::macos, true, nullptr,
       PackerMap{{"mksquashfs", "/usr/bin/mksquashfs"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilds an empty tools folder each round, so a file from an earlier case cannot satisfy a
    // later one.
    fs::remove_all(tools);
    fs::create_directory(tools);
    if (c.packaged_file) write_text_file(tools / c.packaged_file, "packer");
    sources.platform = c.platform;
    sources.development_tree = c.development_tree;
    EXPECT_EQ(choose_packers(sources), c.expected);
  }
  // Only the two Windows cases without a packaged .exe reach the download callback.
  EXPECT_EQ(downloads, 2);

  fs::remove_all(tools);
  // With no tools folder, a packaged tree fails even though find_program still succeeds, because
  // packaged trees never search PATH. A development tree fails only once the search finds nothing.
  for (bool development_tree : {false, true}) {
    sources.platform = Platform::other;
    sources.development_tree = development_tree;
    if (development_tree) sources.find_program = [](std::string_view) { return std::nullopt; };
    try {
      choose_packers(sources);
      // Reached only if choose_packers returned instead of throwing InvalidArgument.
      ADD_FAILURE() << "a packer was found";
    } catch (const InvalidArgument& error) {
      EXPECT_STREQ(error.what(), "The desktop package is missing its filesystem tool");
    }
  }
}

TEST(DesktopInstaller, ToolsInTheBuildTreeUseTheNativeTransportAndMksquashfsFromPath) {
  TempDir dir;
  // The built payload counts as a development tree here, so the packer comes from PATH and the
  // transport is the native one.
  DesktopInstaller installer(test::built_payload(), dir / "workspace");
  installer.begin("tools", Json{{"confirm", settings::TOOLS_CONFIRMATION}});
  const InstallerState end = test::wait_idle(installer);
  ASSERT_EQ(end.phase, "tools_ready");
  EXPECT_EQ(end.message, "tools_ready");
  ASSERT_TRUE(installer.tools());
  // std::get throws bad_variant_access if adb holds another alternative, so this also checks which
  // alternative was chosen.
  EXPECT_TRUE(std::get<std::shared_ptr<NativeTransport>>(installer.tools()->adb));
  const auto& packers = std::get<PackerMap>(installer.tools()->packers);
  EXPECT_EQ(packers.at("mksquashfs").filename(), "mksquashfs");
}

TEST(DesktopInstaller, MissingPackerFailsTheToolStep) {
  TempDir dir;
  const std::string saved_path = std::getenv("PATH");
  // Points PATH at an empty temporary folder, so the search for mksquashfs finds nothing.
  setenv("PATH", dir.path().c_str(), 1);
  DesktopInstaller installer(test::built_payload(), dir / "workspace");
  // perform runs the action on this thread and returns after it ends, so the snapshot below needs
  // no wait.
  installer.perform("tools", Json::object());
  // PATH is restored before any expectation runs.
  setenv("PATH", saved_path.c_str(), 1);
  const InstallerState end = installer.snapshot();
  EXPECT_EQ(end.phase, "error");
  EXPECT_EQ(end.detail, (Json{{"code", "TC002-TOOLS"}, {"step", "tools"}}));
  EXPECT_FALSE(installer.tools());
}

// Runs the real tools body, then swaps in only a prepare body. The ip and permanent values in the
// final state therefore come from its set_prepared_clock call.
TEST(DesktopInstaller, OtherActionsRunTheBaseBodies) {
  TempDir dir;
  DesktopInstaller installer(test::built_payload(), dir / "workspace");
  installer.perform("tools", Json::object());
  ASSERT_EQ(installer.snapshot().phase, "tools_ready");
  Installer::Actions actions;
  actions.prepare = [](Installer& self, const std::string& ip) {
    self.set_prepared_clock(ip, false);
  };
  installer.replace_actions(actions);
  installer.begin("prepare", Json{{"ip", "10.1.2.3"}});
  const InstallerState end = test::wait_idle(installer);
  EXPECT_EQ(end.phase, "prepared");
  EXPECT_EQ(end.ip, "10.1.2.3");
  EXPECT_EQ(end.permanent, false);
}

}  // namespace
}  // namespace tavimor

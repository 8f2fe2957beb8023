/*
 * Checks how the per-user workspace folder is found and created. Each platform rule is a pure
 * function of an injected Environment, so maps of fake variables built by environment_of drive it.
 * process_environment and workspace() are run against the real process environment instead. A rule
 * with none of its variables throws std::runtime_error, and an empty variable counts as unset. The
 * created folder ends owner-only, while a parent made on the way stays readable by others.
 */
#include "controller/workspace.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "support/temp_dir.h"

namespace tavimor {
namespace {

namespace fs = std::filesystem;

// Wraps a fixed map as an Environment lookup. The map is captured by value, so the returned
// function still works after the argument is gone. A name that is not in the map gives nullopt,
// not an empty string.
Environment environment_of(std::map<std::string, std::string> values) {
  return [values](const char* name) -> std::optional<std::string> {
    auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

// Each case pairs one rule with the variables it sees. An extra variable, such as XDG_DATA_HOME
// for the macOS rule, shows that a rule ignores variables it does not use. Windows without
// LOCALAPPDATA falls back to USERPROFILE plus AppData/Local.
TEST(Workspace, EachSystemHasItsOwnPerUserLocation) {
  struct Case {
    const char* name;
    fs::path (*rule)(const Environment&);
    std::map<std::string, std::string> environment;
    fs::path expected;
  };
  const Case cases[] = {
      {"windows",
       workspace_location_windows,
       {{"LOCALAPPDATA", "C:/Users/ada/AppData/Local"}, {"USERPROFILE", "C:/Users/ada"}},
       "C:/Users/ada/AppData/Local/Tavimor/Installer"},
      {"windows without LOCALAPPDATA",
       workspace_location_windows,
       {{"USERPROFILE", "/home/ada"}},
       "/home/ada/AppData/Local/Tavimor/Installer"},
      {"macos",
       workspace_location_macos,
       {{"HOME", "/Users/ada"}, {"XDG_DATA_HOME", "/x"}},
       "/Users/ada/Library/Application Support/Tavimor/Installer"},
      {"other with XDG_DATA_HOME",
       workspace_location_other,
       {{"XDG_DATA_HOME", "/data/ada"}, {"HOME", "/home/ada"}},
       "/data/ada/Tavimor/Installer"},
      {"other without XDG_DATA_HOME",
       workspace_location_other,
       {{"HOME", "/home/ada"}},
       "/home/ada/.local/share/Tavimor/Installer"},
  };
  for (const Case& c : cases) {
    // The case name is streamed into the failure message so that a mismatch names its row.
    EXPECT_EQ(c.rule(environment_of(c.environment)), c.expected) << c.name;
  }
  for (auto rule :
       {workspace_location_windows, workspace_location_macos, workspace_location_other}) {
    // With an empty environment none of the three rules has a base folder, so each of them must
    // throw.
    EXPECT_THROW(rule(environment_of({})), std::runtime_error);
  }
}

TEST(Workspace, EmptyVariablesCountAsUnset) {
  setenv("TAVIMOR_TEST_EMPTY", "", 1);
  EXPECT_EQ(process_environment("TAVIMOR_TEST_EMPTY"), std::nullopt);
  // Unset again so the empty variable does not leak into later tests in the same process.
  unsetenv("TAVIMOR_TEST_EMPTY");
}

TEST(Workspace, IsCreatedOwnerOnlyWithDefaultParents) {
  test::TempDir dir;
  const char* old = std::getenv("XDG_DATA_HOME");
  // workspace() reads the real process environment, so XDG_DATA_HOME is saved here and restored
  // right after the call. Later tests then see the original value whatever the checks below find.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  const fs::path folder = workspace();
  saved ? setenv("XDG_DATA_HOME", saved->c_str(), 1) : unsetenv("XDG_DATA_HOME");

  EXPECT_EQ(folder, dir / "data/Tavimor/Installer");
  // owner_all is read, write and search for the owner only, so the workspace folder itself is
  // private.
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  // The intermediate folder keeps its default permissions, so others can still read it; only the
  // last level is tightened.
  EXPECT_NE(fs::status(dir / "data/Tavimor").permissions() & fs::perms::others_read,
            fs::perms::none);

  // Opening the folder to everyone first shows two things: create_private_folder does not fail on
  // an existing folder, and it resets the mode to owner-only.
  fs::permissions(folder, fs::perms::all);
  EXPECT_NO_THROW(create_private_folder(folder));  // existing is fine, and tightened again
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
}

}  // namespace
}  // namespace tavimor

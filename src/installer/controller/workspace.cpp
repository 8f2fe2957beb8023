/*
 * Picks the per-user workspace folder by the build's host platform, reading the environment
 * through process_environment, then creates the folder readable only by its owner.
 */
#include "controller/workspace.h"

#include <cstdlib>

#include "common/host_platform.h"

namespace tavimor {

namespace fs = std::filesystem;

std::optional<std::string> process_environment(const char* name) {
  const char* value = std::getenv(name);
  // An empty value would turn the workspace into a relative folder of wherever the program started.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

void create_private_folder(const fs::path& folder) {
  fs::create_directories(folder);
  // With replace, exactly owner read, write and execute are set, so a folder that already existed
  // with wider rights is narrowed too.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
}

fs::path workspace() {
  fs::path folder;
  switch (HOST_PLATFORM) {
    case Platform::windows:
      folder = workspace_location_windows(process_environment);
      break;
    case Platform::macos:
      folder = workspace_location_macos(process_environment);
      break;
    case Platform::other:
      folder = workspace_location_other(process_environment);
      break;
  }
  create_private_folder(folder);
  return folder;
}

}  // namespace tavimor

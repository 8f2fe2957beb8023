/*
 * Places the Windows workspace under LOCALAPPDATA, or else under USERPROFILE\AppData\Local,
 * followed by Tavimor\Installer; with neither variable set, the call fails.
 */
#include <stdexcept>

#include "controller/workspace.h"

namespace tavimor {

std::filesystem::path workspace_location_windows(const Environment& environment) {
  std::filesystem::path base;
  if (auto local = environment("LOCALAPPDATA")) {
    base = *local;
  } else if (auto home = environment("USERPROFILE")) {
    base = std::filesystem::path(*home) / "AppData" / "Local";
  } else {
    throw std::runtime_error("Could not determine home directory");
  }
  return base / "Tavimor" / "Installer";
}

}  // namespace tavimor

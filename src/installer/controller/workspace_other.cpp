/*
 * Places the workspace under XDG_DATA_HOME, or else under HOME/.local/share, followed by
 * Tavimor/Installer; with neither variable set, the call fails.
 */
#include <stdexcept>

#include "controller/workspace.h"

namespace tavimor {

std::filesystem::path workspace_location_other(const Environment& environment) {
  std::filesystem::path base;
  if (auto data = environment("XDG_DATA_HOME")) {
    base = *data;
  } else if (auto home = environment("HOME")) {
    base = std::filesystem::path(*home) / ".local" / "share";
  } else {
    throw std::runtime_error("Could not determine home directory");
  }
  return base / "Tavimor" / "Installer";
}

}  // namespace tavimor

/*
 * Places the macOS workspace under HOME's Library/Application Support/Tavimor/Installer; an unset
 * HOME fails.
 */
#include <stdexcept>

#include "controller/workspace.h"

namespace tavimor {

std::filesystem::path workspace_location_macos(const Environment& environment) {
  auto home = environment("HOME");
  if (!home) throw std::runtime_error("Could not determine home directory");
  return std::filesystem::path(*home) / "Library" / "Application Support" / "Tavimor" / "Installer";
}

}  // namespace tavimor

/*
 * Picks the mksquashfs packer in a fixed order of preference and returns either a one-entry
 * name-to-path map or a downloaded packer folder.
 */
#include "controller/desktop_tools.h"

#include <map>
#include <string>

#include "common/errors.h"

namespace tavimor {

namespace fs = std::filesystem;

Packers choose_packers(const PackerSources& sources) {
  using Map = std::map<std::string, fs::path>;
  const bool windows = sources.platform == Platform::windows;
  const fs::path packaged = sources.packaged_tools / (windows ? "mksquashfs.exe" : "mksquashfs");
  std::error_code error;
  // The error_code overload makes a missing or unreadable file fall through to the next source.
  if (fs::is_regular_file(packaged, error)) return Map{{"mksquashfs", packaged}};
  // On Windows the search path is never consulted.
  if (windows) return sources.download_packers();
  if (sources.development_tree) {
    if (auto program = sources.find_program("mksquashfs")) return Map{{"mksquashfs", *program}};
  }
  throw InvalidArgument("The desktop package is missing its filesystem tool");
}

}  // namespace tavimor

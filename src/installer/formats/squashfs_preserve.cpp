/*
 * Checks that a rebuilt resource image still holds every entry of the original by comparing the
 * two layouts name by name. Entries found only in the new image are allowed.
 */
#include "formats/squashfs_preserve.h"

#include "common/errors.h"
#include "formats/squashfs_layout.h"

namespace tavimor {
namespace {

bool content_may_change(const std::string& name, bool replace_boot) {
  if (name == EASYUI_CONFIG) return true;
  return replace_boot && (name == BOOT_CONTROLLER || name == BOOT_LIBRARY);
}

}  // namespace

std::size_t verify_preserved(const std::filesystem::path& original,
                             const std::filesystem::path& new_image, bool replace_boot) {
  const Layout before = layout(original);
  const Layout after = layout(new_image);
  for (const auto& [name, record] : before) {
    const ResourceEntry* kept = after.find(name);
    if (!kept) throw InvalidArgument("Original resource missing: " + name);
    // For the config file, and for the boot programs when they are being replaced, only mode and
    // type are compared; size and digest may differ.
    const bool same = content_may_change(name, replace_boot)
                          ? kept->mode == record.mode && kept->directory == record.directory
                          : *kept == record;
    if (!same) throw InvalidArgument("Original resource or permissions changed: " + name);
  }
  const ResourceEntry* controller = after.find(BOOT_CONTROLLER);
  // A folder of that name has the mode but is no program.
  if (!controller || controller->directory || controller->mode != BOOT_CONTROLLER_MODE) {
    throw InvalidArgument("Boot controller is not executable");
  }
  // The count covers the original's entries only, the root included.
  return before.size();
}

}  // namespace tavimor

// Proof that a newly built resource image keeps every entry of the owner's original.
#pragma once

#include <cstddef>
#include <filesystem>

namespace tavimor {

inline constexpr char EASYUI_CONFIG[] = "etc/EasyUI.cfg";
inline constexpr char BOOT_CONTROLLER[] = "bin/tavimor-boot-control";
inline constexpr char BOOT_LIBRARY[] = "lib/libtavimor-boot.so";
inline constexpr int BOOT_CONTROLLER_MODE = 0755;

// Compares the layouts of original and new_image entry by entry and returns the number of entries
// of the original (the root included). Every original entry must exist in the new image with an
// equal record; for "etc/EasyUI.cfg" (and, when replace_boot is set, the two boot programs) only
// mode and type must match. The new image's boot controller must be a file with mode 0755. Fails
// with InvalidArgument "Original resource missing: NAME", "Original resource or permissions
// changed: NAME", "Boot controller is not executable", or as layout() does.
std::size_t verify_preserved(const std::filesystem::path& original,
                             const std::filesystem::path& new_image, bool replace_boot = false);

}  // namespace tavimor

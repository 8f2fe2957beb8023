// The payload's manifest package.json and the check of every file it lists.
#pragma once

#include <filesystem>

#include "common/json_forms.h"

namespace tavimor {

// Reads and checks root/package.json. Fails with std::filesystem_error when it cannot be read,
// with the JSON reader's failure when it is not JSON, and with "Unexpected installer package"
// unless schema is 1, target "tc002", version a text and files an object.
Json load_package_manifest(const std::filesystem::path& root);

// Checks every file the manifest lists, in its order: it must lie inside root once links are
// resolved, must not itself be a symbolic link, and must have the listed SHA-256. Fails with
// "Installer package damaged; download it again from <site>", or with std::filesystem_error when a
// file cannot be read. root must be absolute with links resolved.
void verify_package_files(const std::filesystem::path& root, const Json& manifest);

}  // namespace tavimor

// Unpacks the owner's original resource image into a new backup folder.
#pragma once

#include <filesystem>

#include "formats/squashfs_layout.h"

namespace tavimor {

// Checks the whole original as layout() does, then writes its folders and files under
// destination (made absolute with links resolved) and returns the layout. Files get the default
// permissions; the original modes live in the layout. Fails with InvalidArgument "Use a new
// backup directory" when anything exists at the destination (before writing anything), with
// "Resource path escapes backup" for an entry that would land outside it, and as layout() does.
// A failure after the destination was created leaves it partly filled; it is never reused.
Layout extract_stock(const std::filesystem::path& original,
                     const std::filesystem::path& destination);

}  // namespace tavimor

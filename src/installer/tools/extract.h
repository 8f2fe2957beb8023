// Extraction of selected zip members, refusing every name or size that could escape the folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace tavimor {

inline constexpr std::uint64_t MAX_EXTRACT_BYTES = 734003200;  // 700 MiB

// Writes the members named in names (every member when none) under destination, creating it.
// Members outside the selection are skipped unchecked. Fails with "Unexpected archive path or size"
// when the selected declared sizes exceed 700 MiB or a selected member's name holds a backslash or
// a colon, leads outside destination once links are resolved, or has a symbolic-link mode; with
// std::runtime_error for a damaged archive or member; or std::filesystem_error. Members written
// before a failure stay; a failed member is never left on disk.
void extract(const std::filesystem::path& archive, const std::filesystem::path& destination,
             const std::optional<std::set<std::string>>& names = std::nullopt);

}  // namespace tavimor

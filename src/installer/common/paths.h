// Small path rules shared by every reader of outside names.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tavimor {

// True when path, already resolved, is folder itself or lies below it (compared by components).
bool lies_within(const std::filesystem::path& path, const std::filesystem::path& folder);

// The first executable file called name in the folders of the PATH environment variable.
std::optional<std::filesystem::path> find_on_search_path(std::string_view name);

// True when the program runs out of a build tree rather than an installed package. The build tree
// is recognised by the CMake cache beside its resource directory.
bool development_tree(const std::filesystem::path& resource_dir);

}  // namespace tavimor

/*
 * Holds path helpers: a component-wise containment test, a search of PATH for an executable, and
 * detection of a build tree by its CMake cache.
 */
#include "common/paths.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>

namespace tavimor {

namespace fs = std::filesystem;

bool lies_within(const fs::path& path, const fs::path& folder) {
  auto folder_end = folder.end();
  // A trailing separator yields an empty last component that must not count.
  if (!folder.empty() && !folder.has_filename()) --folder_end;
  // For example, folder /a/b against path /a/b/c matches /, a and b, so folder_it reaches
  // folder_end and the result is true. Path /a/bc differs at bc, and a path shorter than the
  // folder stops early, so both give false.
  auto [folder_it, path_it] = std::mismatch(folder.begin(), folder_end, path.begin(), path.end());
  return folder_it == folder_end;
}

std::optional<fs::path> find_on_search_path(std::string_view name) {
  const char* value = std::getenv("PATH");
  if (value == nullptr) return std::nullopt;
  // The separator follows the native path separator: ';' where that is a backslash, as on Windows,
  // and ':' otherwise.
  const char separator = fs::path::preferred_separator == '\\' ? ';' : ':';
  std::string_view rest = value;
  while (true) {
    std::size_t end = rest.find(separator);
    std::string_view folder = rest.substr(0, end);
    // Empty PATH entries, as in "a::b", are skipped rather than taken as the current folder.
    if (!folder.empty()) {
      fs::path candidate = fs::path(folder) / name;
      std::error_code error;
      // The error_code overload makes a missing or unreadable candidate a skip instead of an
      // exception.
      fs::file_status status = fs::status(candidate, error);
      // A file counts as executable when any one of the owner, group or others execute bits is
      // set.
      constexpr auto any_exec =
          fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
      if (!error && fs::is_regular_file(status) &&
          (status.permissions() & any_exec) != fs::perms::none) {
        return fs::absolute(candidate);
      }
    }
    if (end == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(end + 1);
  }
}

bool development_tree(const fs::path& resource_dir) {
  std::error_code error;
  // The error_code overload gives false instead of throwing when the status cannot be read.
  return fs::is_regular_file(resource_dir.parent_path() / "CMakeCache.txt", error);
}

}  // namespace tavimor

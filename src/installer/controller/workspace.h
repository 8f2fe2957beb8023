// The per-user workspace folder where tools, backups and error records go.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tavimor {

// Reads one environment variable; an empty optional when it is unset or empty.
using Environment = std::function<std::optional<std::string>(const char* name)>;

// The process environment.
std::optional<std::string> process_environment(const char* name);

// Workspace location rules, one per system. Each fails with std::runtime_error when the home
// folder it needs is unknown.
std::filesystem::path workspace_location_windows(const Environment& environment);
std::filesystem::path workspace_location_macos(const Environment& environment);
std::filesystem::path workspace_location_other(const Environment& environment);

// Creates folder with any missing parents and gives the folder itself mode 0700 (owner only);
// parents get the default mode. Fails with std::filesystem_error.
void create_private_folder(const std::filesystem::path& folder);

// The workspace of this system for the current user, created as create_private_folder does.
std::filesystem::path workspace();

}  // namespace tavimor

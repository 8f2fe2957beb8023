// Whole-file reads and writes.
#pragma once

#include <filesystem>
#include <string>

namespace tavimor {

// The file's bytes; fails with std::filesystem_error when it cannot be opened.
std::string read_file(const std::filesystem::path& path);

// Writes text to a file, replacing it; fails with std::filesystem_error.
void write_text_file(const std::filesystem::path& path, const std::string& text);

}  // namespace tavimor

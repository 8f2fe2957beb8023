// Reading and writing whole files in tests.
#pragma once

#include <filesystem>
#include <string>

namespace tavimor::test {

// The file's bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// Writes a file (making parent folders) and sets its permission bits.
void write_file(const std::filesystem::path& path, const std::string& content, int mode = 0644);

}  // namespace tavimor::test

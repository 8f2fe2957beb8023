/*
 * Whole-file helpers for tests: reading gives all the bytes or nothing, and writing makes the
 * parent folders, truncates the file and then sets the given permission bits.
 */
#include "support/files.h"

#include <fstream>
#include <iterator>

namespace tavimor::test {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::string& content, int mode) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  fs::permissions(path, static_cast<fs::perms>(mode));
}

}  // namespace tavimor::test

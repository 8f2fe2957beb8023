/*
 * Reads a whole file into a string, and replaces a file with given text. Both work in binary mode,
 * so line endings pass through unchanged, and both report failure as
 * std::filesystem::filesystem_error.
 */
#include "common/files.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace tavimor {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw std::filesystem::filesystem_error(
        "Cannot read file", path, std::make_error_code(std::errc::no_such_file_or_directory));
  }
  // istreambuf_iterator copies every byte unformatted up to end of file.
  return std::string(std::istreambuf_iterator<char>(file), {});
}

void write_text_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  // The write is skipped if opening failed. The flush check below then catches both a failed open
  // and a failed write, since either one leaves the stream in a failed state.
  if (file) file.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!file.flush()) {
    throw std::filesystem::filesystem_error("Cannot write file", path,
                                            std::make_error_code(std::errc::io_error));
  }
}

}  // namespace tavimor

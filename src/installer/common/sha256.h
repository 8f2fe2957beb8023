// The one digest helper of the library: SHA-256 in lower-case hexadecimal.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace tavimor {

std::string sha256_hex(std::span<const std::byte> data);
std::string sha256_hex(std::string_view data);
// Streams the file; fails with std::filesystem_error when it cannot be read.
std::string sha256_file(const std::filesystem::path& path);

// Incremental form for data that arrives in pieces.
class Sha256 {
 public:
  Sha256();
  void update(std::string_view data);
  std::string hex();

 private:
  struct Free {
    void operator()(evp_md_ctx_st* context) const;
  };
  std::unique_ptr<evp_md_ctx_st, Free> context_;
};

}  // namespace tavimor

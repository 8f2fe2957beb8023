/*
 * Computes SHA-256 through OpenSSL's EVP interface. A Sha256 object owns one digest context:
 * update feeds it bytes, and hex finalizes it and returns lower-case hexadecimal. The one-shot
 * helpers build on it, and sha256_file streams the file through it in 64 KiB chunks, so a large
 * file never sits in memory whole.
 */
#include "common/sha256.h"

#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <system_error>

namespace tavimor {

// The deleter is defined here, where the OpenSSL header is visible, so the class header needs only
// a forward declaration of the context struct.
void Sha256::Free::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  // Both a null context and a failed initialisation throw, so every constructed object holds a
  // context ready for update.
  if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 is not available");
  }
}

void Sha256::update(std::string_view data) {
  EVP_DigestUpdate(context_.get(), data.data(), data.size());
}

std::string Sha256::hex() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(context_.get(), digest.data(), &length);
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    // Each byte becomes two digits, high nibble first: 0x3a gives "3a". The 32-byte SHA-256 digest
    // therefore becomes 64 characters.
    text += DIGITS[digest[i] >> 4];
    text += DIGITS[digest[i] & 0x0f];
  }
  return text;
}

std::string sha256_hex(std::string_view data) {
  Sha256 digest;
  digest.update(data);
  return digest.hex();
}

std::string sha256_hex(std::span<const std::byte> data) {
  return sha256_hex(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

std::string sha256_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw std::filesystem::filesystem_error("Cannot read file", path,
                                            std::make_error_code(std::errc::io_error));
  }
  Sha256 digest;
  std::array<char, 1 << 16> buffer;
  // The loop runs while a full read succeeds, or while a short final read still returned bytes;
  // gcount says how many. A 70000-byte file gives 65536 bytes, then 4464, then a read of 0 that
  // ends the loop.
  while (file.read(buffer.data(), buffer.size()) || file.gcount() > 0) {
    digest.update(std::string_view(buffer.data(), static_cast<std::size_t>(file.gcount())));
  }
  // Reaching end of file sets eofbit and failbit, which are expected here; only badbit marks a
  // real read error.
  if (file.bad()) {
    throw std::filesystem::filesystem_error("Cannot read file", path,
                                            std::make_error_code(std::errc::io_error));
  }
  return digest.hex();
}

}  // namespace tavimor

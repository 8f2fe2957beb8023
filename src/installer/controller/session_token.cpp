/*
 * Makes a random session token from 32 bytes of OpenSSL's generator, Base64-encodes it, then makes
 * it URL-safe.
 */
#include "controller/session_token.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace tavimor {

std::string session_token() {
  std::array<unsigned char, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw std::runtime_error("Secure random source failed");
  }
  // 32 bytes encode to 44 characters with one '=' pad, plus the terminating NUL, which fits in 48;
  // stripping the pad leaves 43.
  std::array<unsigned char, 48> encoded{};
  int length = EVP_EncodeBlock(encoded.data(), bytes.data(), static_cast<int>(bytes.size()));
  std::string token(reinterpret_cast<const char*>(encoded.data()),
                    static_cast<std::size_t>(length));
  while (!token.empty() && token.back() == '=') token.pop_back();
  for (char& c : token) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return token;
}

}  // namespace tavimor

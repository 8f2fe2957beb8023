#pragma once

#include <string>

namespace tavimor {

// 32 bytes from the secure random source as URL-safe Base64 without padding (43 characters).
// Fails with std::runtime_error when the random source fails.
std::string session_token();

}  // namespace tavimor

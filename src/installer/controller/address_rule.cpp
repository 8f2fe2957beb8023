/*
 * Parses exactly four dotted-decimal octets by hand and accepts only the three private IPv4
 * ranges, with one message for every rejection.
 */
#include "controller/address_rule.h"

#include <array>

#include "common/errors.h"

namespace tavimor {

std::string checked_private_ip(std::string_view text) {
  const InvalidArgument refused("Use a private IPv4 address");
  std::array<int, 4> octets{};
  std::size_t position = 0;
  for (std::size_t index = 0; index < octets.size(); ++index) {
    std::size_t start = position;
    int value = 0;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
      value = value * 10 + (text[position] - '0');
      // A fourth digit is refused at once, so "1234.0.0.1" fails here and value never grows past
      // 999.
      if (++position - start > 3) throw refused;
    }
    const std::size_t digits = position - start;
    // Leading zeros are refused: some readers take them as octal.
    if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) throw refused;
    octets[index] = value;
    if (index < 3) {
      if (position >= text.size() || text[position] != '.') throw refused;
      ++position;
    }
  }
  if (position != text.size()) throw refused;
  // Masking with 0xF0 keeps the second octet between 16 and 31: 31 & 0xF0 is 16, while 32 & 0xF0
  // is 32.
  const bool private_range = octets[0] == 10 || (octets[0] == 172 && (octets[1] & 0xF0) == 16) ||
                             (octets[0] == 192 && octets[1] == 168);
  if (!private_range) throw refused;
  // The input is returned as given; the checks above already rule out leading zeros, extra digits
  // and trailing text.
  return std::string(text);
}

}  // namespace tavimor

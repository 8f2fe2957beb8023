// Address rules: only private IPv4 addresses are ever contacted, written into URLs or used in names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavimor {

// Parses strict dotted-decimal IPv4 (four fields of 1-3 digits, at most 255, no leading zero).
// Fails with InvalidArgument naming the fault when the text is not such an address.
std::uint32_t parse_ipv4(std::string_view text);
std::string format_ipv4(std::uint32_t address);

// Returns the address in canonical form when it lies in 10/8, 172.16/12 or 192.168/16.
// Fails with InvalidArgument: "Use a private IPv4 address", or a parse fault.
std::string private_ip(std::string_view value);

// Reduces what a user typed or pasted (a bare address or the clock's local web address) to one
// private address; nothing is fetched. Fails with InvalidArgument: "Use the local HTTP address of
// the clock" for another scheme, user information or a port other than 80 and 8080; a parse fault
// for a malformed port or host; or the failure of private_ip.
std::string clock_address(std::string_view value);

}  // namespace tavimor

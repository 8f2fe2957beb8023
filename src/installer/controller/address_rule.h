// The address rule applied to a clock address before an action accepts it.
#pragma once

#include <string>
#include <string_view>

namespace tavimor {

// The address in canonical dotted-decimal form when text is strict dotted-decimal IPv4 inside
// 10.0.0.0/8, 172.16.0.0/12 or 192.168.0.0/16; otherwise fails with "Use a private IPv4 address".
std::string checked_private_ip(std::string_view text);

}  // namespace tavimor

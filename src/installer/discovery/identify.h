// Recognises one clock: the Tavimor app through its status, a stock clock through the
// manufacturer's web interface.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "discovery/clock_record.h"

namespace tavimor {

// Probes the address with at most six GET requests, each bounded by `timeout` seconds. Returns
// the clock's record, or nothing when no clock answered. Fails only when `ip` is not a private
// address (InvalidArgument) or a request got an answer that is not HTTP (ProtocolError).
std::optional<ClockRecord> identify(std::string_view ip, double timeout = 1.0);

// Whether a page holds the manufacturer's title: "<title\b[^>]*>\s*Ulanzi\s+Clock\b", ASCII
// letters compared without regard to case.
bool has_clock_title(std::string_view page);

}  // namespace tavimor

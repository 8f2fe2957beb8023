// The headless discovery report.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tavimor::desktop {

inline constexpr double ADDRESS_PROBE_TIMEOUT = 3.0;

// Scans every candidate address, or probes the one address a user gave (reduced by
// clock_address, probed for 3 seconds), and writes the report to `path`. Fails, writing nothing,
// when the address is refused, an answer is not HTTP, or the file cannot be written.
void write_discovery_report(const std::filesystem::path& path,
                            const std::optional<std::string>& address);

}  // namespace tavimor::desktop

// The bounded network scan: every candidate address probed, 32 at a time.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/cancel_event.h"
#include "discovery/clock_record.h"

namespace tavimor {

inline constexpr int SCAN_WORKERS = 32;
inline constexpr double PROBE_TIMEOUT = 1.0;

// Progress: finished count, total count, a copy of the records found so far.
using ScanReport = std::function<void(int, int, std::vector<ClockRecord>)>;
// Examines one address with a time-out in seconds.
using Probe = std::function<std::optional<ClockRecord>(const std::string&, double)>;

struct ScanOptions {
  std::shared_ptr<CancelEvent> cancel;           // a fresh one nobody sets when absent
  ScanReport report;                             // called on the calling thread after each probe
  std::optional<std::vector<std::string>> addresses;  // replaces candidates()
  Probe probe;                                   // identify when absent
};

// Probes the candidate (or given) addresses, at most MAX_HOSTS of them, on SCAN_WORKERS threads
// and returns the clocks found, sorted by numeric address. A failing probe counts as no clock.
// Once the cancel event is set, no further probe starts and the records found so far are
// returned. Fails only when a given address is not private (InvalidArgument, before any probe)
// or the interface enumeration fails.
std::vector<ClockRecord> discover(ScanOptions options = {});

}  // namespace tavimor

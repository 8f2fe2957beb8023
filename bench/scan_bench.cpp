// Scan benchmark: a full scan of 1024 candidate addresses (five /24 lab networks, a few fake
// clocks, the rest silent) against the design bound, the delay of a cancel, and peak memory.
// Run through bench/scan.sh, which makes the lab and runs this in its "wide" namespace.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

#include "discovery/candidates.h"
#include "discovery/discover.h"
#include "support/fake_clock.h"

namespace {

using Clock = std::chrono::steady_clock;

// A silent address costs three requests of one second each: two status probes and /getBase.
constexpr double SILENT_PROBE_SECONDS = 3 * tavimor::PROBE_TIMEOUT;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double bound_for(std::size_t addresses) {
  return std::ceil(static_cast<double>(addresses) / tavimor::SCAN_WORKERS) * SILENT_PROBE_SECONDS;
}

void timed_scan(const char* label, std::optional<std::vector<std::string>> addresses) {
  std::size_t count = addresses ? addresses->size() : tavimor::candidates().size();
  auto start = Clock::now();
  std::size_t found = tavimor::discover({.addresses = std::move(addresses)}).size();
  double wall = seconds_since(start);
  double bound = bound_for(count);
  std::printf("%-22s %5zu addresses  %zu clocks  %7.2f s  bound %6.1f s  %+6.1f %%  peak %ld KiB\n",
              label, count, found, wall, bound, 100.0 * (wall - bound) / bound, peak_kib());
}

void cancelled_scan() {
  auto cancel = std::make_shared<tavimor::CancelEvent>();
  Clock::time_point cancelled_at;
  auto start = Clock::now();
  tavimor::discover({.cancel = cancel, .report = [&](int finished, int, auto) {
                       if (finished == 64 && !cancel->is_set()) {
                         cancelled_at = Clock::now();
                         cancel->set();
                       }
                     }});
  double delay = seconds_since(cancelled_at);
  std::printf("%-22s cancel after 64 probes: returned %.2f s after the cancel (one probe: %.1f s),"
              " scan %.2f s\n",
              "cancel", delay, SILENT_PROBE_SECONDS, seconds_since(start));
}

}  // namespace

int main() {
  std::vector<std::unique_ptr<tavimor::test::FakeClock>> clocks;
  for (int net = 0; net < 5; ++net) {
    std::string ip = "10.78." + std::to_string(net) + ".2";
    clocks.push_back(std::make_unique<tavimor::test::FakeClock>(
        net % 2 ? tavimor::test::FakeClock::app(ip) : tavimor::test::FakeClock::stock(ip)));
  }
  std::vector<std::string> quarter = tavimor::candidates();
  quarter.resize(256);
  timed_scan("scan of a quarter", quarter);
  timed_scan("full scan", std::nullopt);
  cancelled_scan();
  return 0;
}

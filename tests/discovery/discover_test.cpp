/*
 * Checks discover(), which validates a list of addresses, runs the injected probe once per
 * distinct address on a pool of worker threads, and returns the clocks found sorted by address.
 * Progress goes to the report callback on the calling thread as (finished, total, records so far).
 * The tests cover duplicate addresses, throwing probes, the MAX_HOSTS bound and SCAN_WORKERS
 * concurrency, and validation before any probe. They also cover cancellation before and during a
 * scan, and the empty list.
 */
#include "discovery/discover.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "common/errors.h"
#include "discovery/candidates.h"

namespace tavimor {
namespace {

std::vector<std::string> hosts(int count) {
  std::vector<std::string> result;
  for (int i = 0; i < count; ++i) {
    result.push_back("10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1));
  }
  return result;
}

// A manufacturer record for ip, with the fields not named here left at their defaults.
ClockRecord clock_at(const std::string& ip) {
  return {.ip = ip, .port = 80, .kind = "manufacturer", .name = "Ulanzi TC002"};
}

// Collects one tuple per report call, plus the thread that made the latest call.
struct Progress {
  std::vector<std::tuple<int, int, std::size_t>> calls;  // finished, total, found
  std::thread::id thread;
};

// The lambda holds progress by reference, so progress must outlive the scan. Only the size of the
// found list is kept.
ScanReport recorder(Progress& progress) {
  return [&progress](int finished, int total, std::vector<ClockRecord> found) {
    progress.calls.emplace_back(finished, total, found.size());
    progress.thread = std::this_thread::get_id();
  };
}

TEST(Discover, ProbesEveryAddressOnceAndSortsTheClocksFound) {
  std::mutex mutex;
  std::multiset<std::string> probed;
  Progress progress;
  std::vector<std::string> addresses = {"192.168.1.200", "192.168.1.3", "10.0.0.9",
                                        "192.168.1.3", "192.168.1.20", "172.16.0.1"};
  std::vector<ClockRecord> found = discover({
      .report = recorder(progress),
      .addresses = addresses,
      .probe = [&](const std::string& ip, double timeout) -> std::optional<ClockRecord> {
        // Without an explicit timeout, every probe receives 1.0.
        EXPECT_EQ(timeout, 1.0);
        // Probes run concurrently on workers, so the shared multiset needs the lock.
        std::lock_guard lock(mutex);
        probed.insert(ip);
        // A probe that throws is counted as "no clock"; the error does not reach discover's
        // caller.
        if (ip == "172.16.0.1") throw NetworkError("a failing probe counts as no clock");
        if (ip == "10.0.0.9") return std::nullopt;
        return clock_at(ip);
      },
  });
  EXPECT_EQ(probed, (std::multiset<std::string>{"192.168.1.200", "192.168.1.3", "10.0.0.9",
                                                 "192.168.1.20", "172.16.0.1"}));
  std::vector<std::string> ips;
  for (const ClockRecord& record : found) ips.push_back(record.ip);
  // The sort is numeric, .3 < .20 < .200. A string sort would give .20, .200, .3.
  EXPECT_EQ(ips, (std::vector<std::string>{"192.168.1.3", "192.168.1.20", "192.168.1.200"}));
  // Finished climbs from 1 to 5 in order. The last report carries all three clocks.
  ASSERT_EQ(progress.calls.size(), 5u);
  for (std::size_t i = 0; i < progress.calls.size(); ++i) {
    EXPECT_EQ(std::get<0>(progress.calls[i]), static_cast<int>(i + 1));
    EXPECT_EQ(std::get<1>(progress.calls[i]), 5);
  }
  EXPECT_EQ(std::get<2>(progress.calls.back()), 3u);
  // Reports are delivered on the thread that called discover, not on a worker.
  EXPECT_EQ(progress.thread, std::this_thread::get_id());
}

// 1100 addresses are given, but only MAX_HOSTS of them are probed.
TEST(Discover, ProbesAtMostMaxHostsAddressesWith32AtATime) {
  std::atomic<int> running = 0;
  std::atomic<int> most = 0;
  std::atomic<int> calls = 0;
  discover({.addresses = hosts(1100),
            .probe = [&](const std::string&, double) -> std::optional<ClockRecord> {
              // Records the highest number of probes running at once. On failure,
              // compare_exchange_weak reloads seen, and the loop ends once most is at least now.
              int now = ++running;
              int seen = most.load();
              while (now > seen && !most.compare_exchange_weak(seen, now)) {
              }
              // The pause keeps probes overlapping, so real parallelism shows up in most.
              std::this_thread::sleep_for(std::chrono::milliseconds(2));
              --running;
              ++calls;
              return std::nullopt;
            }});
  EXPECT_EQ(calls.load(), static_cast<int>(MAX_HOSTS));
  // At least two probes must overlap, and never more than the pool size.
  EXPECT_LE(most.load(), SCAN_WORKERS);
  EXPECT_GT(most.load(), 1);
}

TEST(Discover, InvalidAddressFailsBeforeAnyProbe) {
  bool probed = false;
  EXPECT_THROW(discover({.addresses = std::vector<std::string>{"192.168.1.2", "8.8.8.8"},
                         .probe = [&](const std::string&, double) -> std::optional<ClockRecord> {
                           probed = true;
                           return std::nullopt;
                         }}),
               InvalidArgument);
  EXPECT_FALSE(probed);
}

TEST(Discover, CancelSetBeforeTheScanEndsItAfterOneReport) {
  auto cancel = std::make_shared<CancelEvent>();
  // The event is set before discover starts.
  cancel->set();
  std::atomic<int> probes = 0;
  Progress progress;
  std::vector<ClockRecord> found =
      discover({.cancel = cancel,
                .report = recorder(progress),
                .addresses = hosts(300),
                .probe = [&](const std::string& ip, double) -> std::optional<ClockRecord> {
                  ++probes;
                  return clock_at(ip);
                }});
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(probes.load(), 0);
  ASSERT_EQ(progress.calls.size(), 1u);
  // No probe runs, yet one report arrives, counting 1 of 300 finished with nothing found.
  EXPECT_EQ(progress.calls.front(), std::make_tuple(1, 300, std::size_t{0}));
}

TEST(Discover, CancelDuringTheScanStartsNoFurtherProbe) {
  auto cancel = std::make_shared<CancelEvent>();
  std::atomic<int> probes = 0;
  std::atomic<int> started_after_cancel = 0;
  Progress progress;
  std::vector<ClockRecord> found = discover({
      .cancel = cancel,
      .report = [&](int finished, int total, std::vector<ClockRecord> records) {
        recorder(progress)(finished, total, std::move(records));
        if (finished == 40) cancel->set();
      },
      .addresses = hosts(1000),
      .probe = [&](const std::string& ip, double) -> std::optional<ClockRecord> {
        ++probes;
        if (cancel->is_set()) ++started_after_cancel;
        // The pause keeps probes in flight at the moment of cancelling.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return clock_at(ip);
      },
  });
  // No report is made after the one that cancelled. The result holds exactly the 40 records
  // reported, so probes that finish later add nothing.
  EXPECT_EQ(progress.calls.size(), 40u);
  EXPECT_EQ(found.size(), 40u) << "the records taken so far are returned";
  // Tasks check the event as they start; only one racing with the cancel itself may slip through.
  EXPECT_LE(started_after_cancel.load(), SCAN_WORKERS);
  EXPECT_LT(probes.load(), 1000);
}

TEST(Discover, NoAddressesMeansNoReport) {
  Progress progress;
  // An empty list returns at once with no report, unlike a cancelled scan, which reports once.
  EXPECT_TRUE(discover({.report = recorder(progress), .addresses = std::vector<std::string>{}})
                  .empty());
  EXPECT_TRUE(progress.calls.empty());
}

}  // namespace
}  // namespace tavimor

/*
 * Runs the network scan: scan_list picks the addresses, a ProbePool of worker threads probes them
 * in list order, and discover takes one finished result per address, reporting progress and
 * honouring cancellation, then sorts the clocks found. Workers and caller share the pool's
 * mutex-guarded next index and finished queue. Each claimed task, whether probed, skipped or
 * failed, pushes exactly one entry, which lets the caller count up to the total.
 */
#include "discovery/discover.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "discovery/candidates.h"
#include "discovery/identify.h"
#include "net/address.h"

namespace tavimor {

namespace {

// Given addresses pass private_ip first, so one bad entry fails the whole scan before any probe;
// duplicates are dropped keeping first order, and the list is cut at MAX_HOSTS.
std::vector<std::string> scan_list(const std::optional<std::vector<std::string>>& given) {
  std::vector<std::string> addresses;
  if (given) {
    for (const std::string& address : *given) addresses.push_back(private_ip(address));
  } else {
    addresses = candidates();
  }
  std::vector<std::string> unique;
  std::set<std::string> seen;
  for (std::string& address : addresses) {
    if (unique.size() == MAX_HOSTS) break;
    if (seen.insert(address).second) unique.push_back(std::move(address));
  }
  return unique;
}

// Tasks are taken in list order by the workers; finished results queue up for the caller.
class ProbePool {
 public:
  ProbePool(const std::vector<std::string>& addresses, const Probe& probe,
            const CancelEvent& cancel)
      : addresses_(addresses), probe_(probe), cancel_(cancel) {
    // No more threads than addresses; an empty list starts none, and discover then waits for
    // nothing because total is zero.
    int workers = std::min<int>(SCAN_WORKERS, static_cast<int>(addresses.size()));
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
  }

  // Workers hold references to the caller's addresses, probe and cancel event, so those must
  // outlive the pool; joining waits only for probes already running.
  ~ProbePool() {
    stop_starting();
    for (std::thread& thread : threads_) thread.join();
  }

  // Blocks until one more task has finished; returns its record, if any.
  std::optional<ClockRecord> next_finished() {
    std::unique_lock lock(mutex_);
    finished_changed_.wait(lock, [this] { return !finished_.empty(); });
    std::optional<ClockRecord> record = std::move(finished_.front());
    finished_.pop_front();
    return record;
  }

  void stop_starting() {
    std::lock_guard lock(mutex_);
    // Moving next_ to the end makes every worker's next claim fail, so each exits after its
    // current probe.
    next_ = addresses_.size();
  }

 private:
  void work() {
    while (true) {
      std::size_t index;
      {
        std::lock_guard lock(mutex_);
        if (next_ >= addresses_.size()) return;
        index = next_++;
      }
      std::optional<ClockRecord> record;
      // Once cancelled, a claimed task is not probed but still pushes an empty result, keeping one
      // entry per claimed task.
      if (!cancel_.is_set()) {
        try {
          record = probe_(addresses_[index], PROBE_TIMEOUT);
        } catch (...) {
          record.reset();
        }
      }
      std::lock_guard lock(mutex_);
      finished_.push_back(std::move(record));
      finished_changed_.notify_one();
    }
  }

  const std::vector<std::string>& addresses_;
  const Probe& probe_;
  const CancelEvent& cancel_;
  std::mutex mutex_;
  std::condition_variable finished_changed_;
  std::size_t next_ = 0;
  std::deque<std::optional<ClockRecord>> finished_;
  std::vector<std::thread> threads_;
};

}  // namespace

std::vector<ClockRecord> discover(ScanOptions options) {
  std::shared_ptr<CancelEvent> cancel =
      options.cancel ? options.cancel : std::make_shared<CancelEvent>();
  Probe probe = options.probe ? options.probe : [](const std::string& ip, double timeout) {
    return identify(ip, timeout);
  };
  std::vector<std::string> addresses = scan_list(options.addresses);
  int total = static_cast<int>(addresses.size());

  std::vector<ClockRecord> found;
  {
    ProbePool pool(addresses, probe, *cancel);
    // Each next_finished call consumes one entry, so without cancellation the loop takes exactly
    // one result per address.
    for (int finished = 1; finished <= total; ++finished) {
      if (std::optional<ClockRecord> record = pool.next_finished()) {
        found.push_back(std::move(*record));
      }
      if (options.report) options.report(finished, total, found);
      if (cancel->is_set()) {
        // The loop stops waiting at once; results from probes still running are pushed and then
        // discarded when the pool is destroyed at the end of the block.
        pool.stop_starting();
        break;
      }
    }
  }
  std::ranges::sort(found, [](const ClockRecord& a, const ClockRecord& b) {
    return parse_ipv4(a.ip) < parse_ipv4(b.ip);
  });
  return found;
}

}  // namespace tavimor

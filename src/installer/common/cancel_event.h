// A flag one thread sets and others read, shared between the window and a scan.
#pragma once

#include <atomic>

namespace tavimor {

class CancelEvent {
 public:
  void set() { set_.store(true); }
  bool is_set() const { return set_.load(); }

 private:
  std::atomic<bool> set_{false};
};

}  // namespace tavimor

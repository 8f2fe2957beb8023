// The clock's file system and properties: a state folder mirroring clock paths, filled from the
// build's template (partition image, /proc/mtd, /res, /lib, device nodes), and getprop values.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "fakeclock/config.h"

namespace fakeclock {

class ClockState {
 public:
  // Uses config "state" (filled from the template when empty or missing) or a folder of its own,
  // then applies config "files" and "properties". Fails with std::runtime_error.
  explicit ClockState(const Json& config);
  ~ClockState();
  // Removes a folder the state made for itself; the program ends without running destructors.
  void remove_own_folder() noexcept;
  ClockState(const ClockState&) = delete;
  ClockState& operator=(const ClockState&) = delete;

  // The state folder's file for an absolute clock path; empty for a relative path or one that
  // would leave the folder.
  std::optional<std::filesystem::path> host_path(std::string_view clock_path) const;

  std::string property(const std::string& name) const;
  void set_property(const std::string& name, const std::string& value);

  // Held while a shell command or a sync request touches the state.
  std::mutex& mutex() { return mutex_; }
  const Json& config() const { return config_; }

 private:
  const Json& config_;
  std::filesystem::path folder_;
  bool own_folder_ = false;
  std::map<std::string, std::string> properties_;
  std::mutex mutex_;
};

}  // namespace fakeclock

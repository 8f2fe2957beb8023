// The installation controller: the payload, the workspace and the state machine of actions.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/json_forms.h"
#include "controller/installer_state.h"
#include "tools/tool_set.h"

namespace tavimor {

// What the last successful preparation found.
struct Preparation {
  std::string ip;
  std::filesystem::path work;                  // the backup folder
  std::optional<std::filesystem::path> image;  // the prepared image folder, when one was built
  bool permanent = false;
};

class Installer {
 public:
  // The bodies of the actions. They run on the action's worker thread and fail by throwing.
  struct Actions {
    std::function<ToolSet(Installer&)> tools;
    std::function<void(Installer&, const std::string& ip)> prepare;
    std::function<std::string(Installer&)> install;  // returns "complete" or "power_cycle"
    std::function<void(Installer&)> finish;
  };

  // Loads package.json from root and verifies the payload. workspace defaults to root. Fails with
  // the manifest's or the payload check's failure (see package_manifest.h); nothing is created
  // then.
  explicit Installer(const std::filesystem::path& root,
                     const std::optional<std::filesystem::path>& workspace = std::nullopt);
  virtual ~Installer() = default;
  Installer(const Installer&) = delete;
  Installer& operator=(const Installer&) = delete;

  // Checks every payload file against the manifest again; fails as at construction.
  void verify_package() const;

  // Stores a step identifier and its detail (none when null or empty) into the state.
  void report(std::string_view message, const Json& detail = Json());
  // A copy of the state record.
  InstallerState snapshot() const;

  // Accepts an action and runs it on a detached worker thread; returns at once. Fails, changing
  // nothing, with "Action unavailable in the current step", "Download confirmation required",
  // "Installation confirmation required" or "Use a private IPv4 address".
  void begin(std::string_view action, const Json& body);
  // Runs an action to its end on this thread and records its outcome; never fails.
  virtual void perform(const std::string& action, const Json& body);
  // Records a failed action: error step and code in the state and in last-error.json. The
  // failure's own text is deliberately not taken: nothing shows or stores it.
  void failure(std::string_view action);

  // Replaces the action bodies; only while no action runs.
  void replace_actions(Actions actions) { actions_ = std::move(actions); }

  const std::filesystem::path& root() const { return root_; }
  const std::string& token() const { return token_; }
  const std::filesystem::path& workspace() const { return workspace_; }
  const Json& info() const { return info_; }
  // Written and read only by the running action's worker thread; the one-action rule orders them.
  std::optional<ToolSet>& tools() { return tools_; }
  std::optional<Preparation>& prepared() { return prepared_; }
  std::optional<Json>& written() { return written_; }
  // Records the prepared clock in the state.
  void set_prepared_clock(const std::string& ip, bool permanent);

 protected:
  // Runs after an action's body, whatever its outcome, before its final state is published.
  virtual void after_action() {}
  // The final state of a successful action: phase and message become phase, busy ends.
  void publish(const std::string& phase);

 private:
  std::string run_action(const std::string& action, const Json& body);

  std::filesystem::path root_;
  mutable std::mutex lock_;
  std::string token_;
  std::filesystem::path workspace_;
  Json info_;
  InstallerState state_;
  std::optional<ToolSet> tools_;
  std::optional<Preparation> prepared_;
  std::optional<Json> written_;
  Actions actions_;
};

}  // namespace tavimor

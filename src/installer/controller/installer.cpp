/*
 * Runs the installer as a phase machine guarded by one mutex. begin checks the action against the
 * phase and any needed confirmation, marks the state busy, and hands the action to a detached
 * worker thread. perform then runs it through the replaceable actions_, calls after_action, and
 * sets the next phase through publish or failure. report updates progress meanwhile, and snapshot
 * copies the whole state for readers. Only tools has a working default; the other default actions
 * throw until they are replaced.
 */
#include "controller/installer.h"

#include <chrono>
#include <exception>
#include <stdexcept>
#include <thread>

#include "common/errors.h"
#include "controller/address_rule.h"
#include "controller/error_code.h"
#include "controller/package_manifest.h"
#include "controller/session_token.h"
#include "tavimor/build_settings.h"
#include "tools/prepare.h"

namespace tavimor {

namespace fs = std::filesystem;

namespace {

// This throws a logic_error, which perform catches and records like any other failure.
[[noreturn]] void not_available() { throw std::logic_error("Action not available in this build"); }

Installer::Actions default_actions() {
  Installer::Actions actions;
  actions.tools = [](Installer& installer) {
    return prepare(installer.workspace() / "tools",
                   [&installer](std::string_view step, const Json& detail) {
                     installer.report(step, detail);
                   });
  };
  actions.prepare = [](Installer&, const std::string&) { not_available(); };
  actions.install = [](Installer&) -> std::string { not_available(); };
  actions.finish = [](Installer&) { not_available(); };
  return actions;
}

// Transitions: tools from welcome or error; prepare from tools_ready, prepared, complete or error;
// install only from prepared; finish only from power_cycle. Any other action name is never
// allowed.
bool allowed(std::string_view action, std::string_view phase) {
  auto among = [phase](std::initializer_list<std::string_view> phases) {
    for (auto candidate : phases) {
      if (candidate == phase) return true;
    }
    return false;
  };
  if (action == "tools") return among({"welcome", "error"});
  if (action == "prepare") return among({"tools_ready", "prepared", "complete", "error"});
  if (action == "install") return among({"prepared"});
  if (action == "finish") return among({"power_cycle"});
  return false;
}

// Requires an object whose "confirm" member is a string exactly equal to the phrase. Every other
// shape gives false without throwing.
bool confirmed(const Json& body, std::string_view phrase) {
  return body.is_object() && body.contains("confirm") && body["confirm"].is_string() &&
         body["confirm"].get_ref<const std::string&>() == phrase;
}

}  // namespace

// workspace_ and info_ are built from root_, so root_ must be declared before them. canonical
// throws when the root does not exist, and the workspace defaults to the root.
Installer::Installer(const fs::path& root, const std::optional<fs::path>& workspace)
    : root_(fs::canonical(root)),
      token_(session_token()),
      workspace_(workspace ? fs::weakly_canonical(fs::absolute(*workspace)) : root_),
      info_(load_package_manifest(root_)),
      actions_(default_actions()) {
  // get<std::string> throws when the manifest's version is absent or not a string, so construction
  // fails.
  state_.version = info_["version"].get<std::string>();
  verify_package();
}

void Installer::verify_package() const { verify_package_files(root_, info_); }

void Installer::report(std::string_view message, const Json& detail) {
  std::lock_guard hold(lock_);
  state_.message = message;
  // A null or non-object detail is stored as an empty object, so readers always see an object.
  state_.detail = detail.is_object() ? detail : Json::object();
}

InstallerState Installer::snapshot() const {
  std::lock_guard hold(lock_);
  return state_;
}

void Installer::begin(std::string_view action, const Json& body) {
  Json accepted = body;
  InstallerState before;
  {
    std::lock_guard hold(lock_);
    // The busy check and the switch to busy happen under one lock. Of two concurrent begins, the
    // second therefore sees busy and is refused.
    if (state_.busy || !allowed(action, state_.phase)) {
      throw InvalidArgument("Action unavailable in the current step");
    }
    if (action == "tools" && !confirmed(body, settings::TOOLS_CONFIRMATION)) {
      throw InvalidArgument("Download confirmation required");
    }
    if (action == "install" && !confirmed(body, settings::INSTALL_CONFIRMATION)) {
      throw InvalidArgument("Installation confirmation required");
    }
    // Only the checked ip is passed on; other keys are dropped. A missing or non-string ip is
    // checked as an empty string, which is refused.
    if (action == "prepare") {
      const bool has_ip = body.is_object() && body.contains("ip") && body["ip"].is_string();
      accepted = Json::object();
      accepted["ip"] = checked_private_ip(has_ip ? body["ip"].get<std::string>() : std::string());
    }
    // The previous state is kept so it can be restored if the worker thread cannot be started.
    before = state_;
    state_.busy = true;
    state_.phase = "working";
    state_.message = action;
    state_.detail = Json::object();
  }
  try {
    // The lambda copies the action name and the accepted body, because the caller's string_view
    // and body may not outlive the call. The detached thread uses this, so the Installer must
    // outlive the action.
    std::thread([this, name = std::string(action), accepted] { perform(name, accepted); }).detach();
  } catch (...) {
    // Without a worker nothing would ever end the action: refuse it instead.
    std::lock_guard hold(lock_);
    state_ = before;
    throw;
  }
}

std::string Installer::run_action(const std::string& action, const Json& body) {
  if (action == "tools") {
    tools_ = actions_.tools(*this);
    return "tools_ready";
  }
  if (action == "prepare") {
    // at("ip") throws if the key is missing; begin always puts it there for prepare.
    actions_.prepare(*this, body.at("ip").get<std::string>());
    return "prepared";
  }
  if (action == "install") {
    std::string phase = actions_.install(*this);
    // A custom install action may return only these two phases; anything else is a failure.
    if (phase != "complete" && phase != "power_cycle") {
      throw std::logic_error("Installation ended in an unknown phase");
    }
    return phase;
  }
  if (action == "finish") {
    actions_.finish(*this);
    return "complete";
  }
  // Reached only for an action name that none of the branches above handles.
  throw InvalidArgument("Action unavailable in the current step");
}

void Installer::perform(const std::string& action, const Json& body) {
  std::optional<std::string> phase;
  try {
    phase = run_action(action, body);
  } catch (...) {
    // Every failure becomes a state below; its text is not kept.
  }
  // after_action runs on success and failure alike, while the state is still busy, so its cleanup
  // ends before another action can be begun.
  after_action();
  if (phase) {
    publish(*phase);
  } else {
    failure(action);
  }
}

void Installer::publish(const std::string& phase) {
  std::lock_guard hold(lock_);
  state_.phase = phase;
  state_.message = phase;
  state_.busy = false;
  state_.detail = Json::object();
}

void Installer::failure(std::string_view action) {
  // The step comes from the last reported message: a download that reported "download" before
  // failing yields step download and code TC002-DOWNLOAD.
  const std::string step = failure_step(snapshot().message, action);
  const std::string code = failure_code(step);
  try {
    // The recorded time is whole seconds since the system clock's epoch.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    write_last_error(workspace_, code, step,
                     std::chrono::duration_cast<std::chrono::seconds>(now).count());
  } catch (...) {
    // An unwritable workspace loses only the file; the state below still records the failure.
  }
  // A failed finish returns to power_cycle with message "waiting_clock", so finish can be tried
  // again. A failed install goes to recovery, and every other failure goes to error.
  const std::string phase = action == "finish"    ? "power_cycle"
                            : action == "install" ? "recovery"
                                                  : "error";
  Json detail = Json::object();
  detail["code"] = code;
  detail["step"] = step;
  std::lock_guard hold(lock_);
  state_.phase = phase;
  state_.busy = false;
  state_.message = action == "finish" ? "waiting_clock" : phase;
  state_.detail = std::move(detail);
}

// The address and flag live in the shared state under the lock, so snapshot readers see them
// together.
void Installer::set_prepared_clock(const std::string& ip, bool permanent) {
  std::lock_guard hold(lock_);
  state_.ip = ip;
  state_.permanent = permanent;
}

}  // namespace tavimor

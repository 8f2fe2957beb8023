// The controller's state record, handed out only as a copy.
#pragma once

#include <optional>
#include <string>

#include "common/json_forms.h"

namespace tavimor {

struct InstallerState {
  std::string phase = "welcome";  // welcome, working, tools_ready, prepared, power_cycle, ...
  bool busy = false;
  std::string version;              // the payload's app version
  std::string message = "welcome";  // identifier of the current step
  Json detail = Json::object();     // empty, {megabytes}, or {code, step}
  std::string ip;                   // set when a preparation completes
  std::optional<bool> permanent;    // unset until a preparation completes
};

// The record as a JSON object, keys in the order the browser front end receives them.
Json state_json(const InstallerState& state);

}  // namespace tavimor

/*
 * Turns the state record into a JSON object; the permanent key is written only after a preparation
 * has set it.
 */
#include "controller/installer_state.h"

namespace tavimor {

Json state_json(const InstallerState& state) {
  Json out = Json::object();
  out["phase"] = state.phase;
  out["busy"] = state.busy;
  out["version"] = state.version;
  out["message"] = state.message;
  out["detail"] = state.detail;
  out["ip"] = state.ip;
  if (state.permanent) out["permanent"] = *state.permanent;
  return out;
}

}  // namespace tavimor

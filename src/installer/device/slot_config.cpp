/*
 * Maps a slot configuration record back to its slot name by rebuilding each slot's expected paths
 * under ROOT and comparing both members exactly.
 */
#include "device/slot_config.h"

#include "common/errors.h"
#include "device/device_constants.h"

namespace tavimor {

std::string slot_config(const Json& config) {
  if (config.is_object()) {
    for (const char* slot : {"a", "b"}) {
      std::string folder = std::string(ROOT) + slot;
      // A missing member reads as JSON null and never equals the expected string, so partial
      // records fall through to the error.
      if (config.value("startupLibPath", Json()) == Json(folder + "/lib/libzkgui.so") &&
          config.value("resPath", Json()) == Json(folder + "/ui/")) {
        return slot;
      }
    }
  }
  throw InvalidArgument("Unknown Tavimor slot configuration");
}

}  // namespace tavimor

// Which app slot a configuration selects.
#pragma once

#include <string>

#include "common/json_forms.h"

namespace tavimor {

// "a" or "b": the slot whose startupLibPath is ROOT + slot + "/lib/libzkgui.so" and whose resPath
// is ROOT + slot + "/ui/", trying "a" first. Fails with InvalidArgument "Unknown Tavimor slot
// configuration" for any other record.
std::string slot_config(const Json& config);

}  // namespace tavimor

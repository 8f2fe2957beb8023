// The progress callback that long operations hand their steps to.
#pragma once

#include <functional>
#include <string_view>

#include "common/json_forms.h"

namespace tavimor {

// Takes a step identifier and a detail record; an empty or null record means no detail.
using Report = std::function<void(std::string_view step, const Json& detail)>;

}  // namespace tavimor

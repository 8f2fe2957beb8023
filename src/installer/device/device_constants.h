// Where the app lives on the clock, its files, and the one verified upgrader release.
#pragma once

#include <array>
#include <string_view>

#include "tavimor/build_settings.h"

namespace tavimor {

// The app's folder on the clock's data partition; slots, selections and proof files live below.
inline constexpr std::string_view ROOT = "/data/tavimor-app/";
// The app's files relative to a slot folder, in this order.
inline constexpr std::array<std::string_view, 3> FILES = {"lib/libzkgui.so", "ui/main.ftu",
                                                          "ui/cacert.pem"};
// SHA-256 of the manufacturer upgrader library release the permanent installation was verified
// with; a build-time setting whose default matches no real release.
inline constexpr std::string_view UPGRADER_SHA = settings::UPGRADER_SHA;

}  // namespace tavimor

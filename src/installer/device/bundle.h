// The app bundle the installer carries, and whether a configuration belongs to the app.
//
// The bundle folder holds manifest.json, EasyUI.cfg (a JSON object) and the app's files:
//   {"version": "1.2.3",
//    "files": {"lib/libzkgui.so": {"size": 1234, "sha256": "<64 lower-case hex digits>"}, ...}}
// "files" names every file to verify, relative to the folder; it holds at least the three FILES.
#pragma once

#include <filesystem>
#include <string_view>
#include <utility>

#include "common/json_forms.h"

namespace tavimor {

inline constexpr char BUNDLE_MANIFEST[] = "manifest.json";

// Checks the manifest and every file it names (size and SHA-256) before anything uses them, and
// returns the folder and the manifest. Fails with InvalidArgument "App bundle verification
// failed".
std::pair<std::filesystem::path, Json> verified_bundle(const std::filesystem::path& folder);

// True when the configuration text in effect belongs to the Tavimor app: a JSON object that
// selects one of the app's slots.
bool own_config(std::string_view text);

}  // namespace tavimor

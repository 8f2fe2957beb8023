// What ships with the program lies in its resource directory, the folder of the program itself,
// in an installed tree and in the build tree alike. Needs the application object.
#pragma once

#include <filesystem>

namespace tavimor::desktop {

std::filesystem::path resource_dir();
// The payload shipped with the program.
std::filesystem::path default_payload_root();
// The check mark drawn in a ticked check box.
std::filesystem::path check_mark_icon();

}  // namespace tavimor::desktop

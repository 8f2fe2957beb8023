// The wizard window's style sheet.
#pragma once

#include <QString>
#include <filesystem>

namespace tavimor::desktop {

// The window's rules, one blank between rules.
QString window_style();
// The check-box rules appended to the window's sheet; icon is the check mark drawn when ticked.
QString check_box_style(const std::filesystem::path& icon);

}  // namespace tavimor::desktop

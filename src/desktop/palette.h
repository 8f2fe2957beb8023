// The light colours every window and message box uses, whatever the desktop theme is.
#pragma once

#include <QPalette>

namespace tavimor::desktop {

// A fresh palette with the window, text, base, button and highlight roles set for every colour
// group; other roles keep the toolkit's defaults.
QPalette light_palette();

}  // namespace tavimor::desktop

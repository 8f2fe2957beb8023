#if !defined(_WIN32)
#include "tools/console_window.h"

namespace tavimor {

// Children of a POSIX program share its terminal, if any; there is no window to hide.
void hide_console_window(QProcess&) {}

}  // namespace tavimor
#endif

/*
 * On Windows, adds CREATE_NO_WINDOW to the flags QProcess passes to CreateProcess, so the child
 * opens no console.
 */
#if defined(_WIN32)
#include <windows.h>

#include <QProcess>

#include "tools/console_window.h"

namespace tavimor {

void hide_console_window(QProcess& process) {
  process.setCreateProcessArgumentsModifier(
      [](QProcess::CreateProcessArguments* arguments) { arguments->flags |= CREATE_NO_WINDOW; });
}

}  // namespace tavimor
#endif

#pragma once

class QProcess;

namespace tavimor {

// Makes the child start without a console window where the system would open one.
void hide_console_window(QProcess& process);

}  // namespace tavimor

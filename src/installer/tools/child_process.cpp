/*
 * Runs an external program with arguments and waits for it to finish within a time-out. A failure
 * to start, a time-out, an abnormal exit or a non-zero exit code becomes a std::runtime_error.
 */
#include "tools/child_process.h"

#include <QProcess>
#include <QStringList>
#include <stdexcept>

#include "tools/console_window.h"

namespace tavimor {

void run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 std::chrono::milliseconds timeout) {
  QStringList list;
  for (const std::string& argument : arguments) list << QString::fromStdString(argument);
  QProcess process;
  // Discarded at the source: a chatty child can neither block on a full pipe nor fill memory.
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  hide_console_window(process);
  process.start(QString::fromStdString(program.string()), list);
  // The time-out applies once to starting and again to finishing, so the whole wait can reach
  // twice its value.
  if (!process.waitForStarted(static_cast<int>(timeout.count()))) {
    throw std::runtime_error("Cannot start " + program.filename().string());
  }
  if (!process.waitForFinished(static_cast<int>(timeout.count()))) {
    process.kill();
    // Waits without a limit after the kill so that the child is reaped before the error is thrown.
    process.waitForFinished(-1);
    throw std::runtime_error(program.filename().string() + " timed out");
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    throw std::runtime_error(program.filename().string() + " failed");
  }
}

}  // namespace tavimor

/*
 * Runs the debug-bridge program synchronously through QProcess and gathers its exit code and both
 * output streams, turning a failure to start or a time-out into DeviceError.
 */
#include "device/child_process.h"

#include <QProcess>
#include <QStringList>

#include "device/device_error.h"

namespace tavimor {

ChildResult run_child(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments,
                      std::chrono::milliseconds timeout) {
  QStringList list;
  for (const std::string& argument : arguments) list << QString::fromStdString(argument);
  QProcess process;
#ifdef Q_OS_WIN
  process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* arguments) {
    arguments->flags |= 0x08000000;  // CREATE_NO_WINDOW
  });
#endif
  process.start(QString::fromStdString(program.string()), list);
  // The time-out applies to starting and to finishing separately, so one call can wait nearly
  // twice as long.
  if (!process.waitForStarted(static_cast<int>(timeout.count()))) {
    throw DeviceError("Clock debug bridge program could not start");
  }
  // With stdin closed, a child that reads input sees end of file instead of waiting.
  process.closeWriteChannel();
  if (!process.waitForFinished(static_cast<int>(timeout.count()))) {
    process.kill();
    // Waits briefly so the killed process is reaped before the failure is thrown.
    process.waitForFinished(1000);
    throw DeviceError("Clock debug bridge program timed out");
  }
  ChildResult result;
  result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = process.readAllStandardOutput().toStdString();
  result.err = process.readAllStandardError().toStdString();
  return result;
}

}  // namespace tavimor

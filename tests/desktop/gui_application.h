// The one GUI application of a test program, made on first use. It lives until the process ends.
#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <functional>

namespace tavimor::test {

inline QApplication& gui_application() {
  static int argc = 1;
  static char name[] = "desktop-tests";
  static char* argv[] = {name, nullptr};
  // Never deleted: tearing the application down among static destructors is fragile.
  static QApplication* application = new QApplication(argc, argv);
  return *application;
}

// Runs the event loop until done() holds or timeout_ms passed; returns done().
inline bool wait_until(const std::function<bool()>& done, int timeout_ms) {
  QDeadlineTimer deadline(timeout_ms);
  while (!done() && !deadline.hasExpired()) QTest::qWait(10);
  return done();
}

}  // namespace tavimor::test

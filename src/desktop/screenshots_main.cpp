// Renders every page of the wizard in demo mode, in German and in English, to PNG files:
//   wizard-screenshots [FOLDER]     (default: the current folder)
// Without a display it draws off-screen. Demo mode never scans the network.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QStackedWidget>
#include <QTimer>
#include <iostream>

#include "desktop/window_start.h"
#include "desktop/wizard.h"

namespace {

void settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
  using tavimor::desktop::Wizard;
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  auto application = tavimor::desktop::start_gui_application(argc, argv);
  const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
  if (!folder.exists() && !QDir().mkpath(folder.path())) {
    std::cerr << "cannot create " << folder.path().toStdString() << "\n";
    return 1;
  }
  Wizard wizard({}, std::nullopt, true);
  wizard.show();
  wizard.ui().power->setChecked(true);  // shows the check mark
  settle(400);                          // the demo scan lists its clock
  const char* languages[] = {"de", "en"};
  for (int language = 0; language < 2; ++language) {
    wizard.ui().languages->setCurrentIndex(language);
    for (int page = 0; page < 4; ++page) {
      wizard.ui().pages->setCurrentIndex(page);
      settle(50);
      const QString file =
          folder.filePath(QString("page%1-%2.png").arg(page).arg(languages[language]));
      if (!wizard.grab().save(file)) {
        std::cerr << "cannot write " << file.toStdString() << "\n";
        return 1;
      }
      std::cout << file.toStdString() << "\n";
    }
  }
  return 0;
}

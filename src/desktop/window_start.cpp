/*
 * Creates the GUI application and the wizard window. start_gui_application must run first, because
 * the dialog attribute has to be set before QApplication exists and the wizard needs the
 * application. open_window then builds the wizard with absolute paths. It reports a failed
 * construction in a critical box; otherwise it blocks in the event loop and returns its result.
 */
#include "desktop/window_start.h"

#include "desktop/dialogs.h"
#include "desktop/program.h"
#include "desktop/resources.h"
#include "desktop/texts.h"
#include "desktop/wizard.h"
#include "tavimor/build_settings.h"

namespace tavimor::desktop {

std::unique_ptr<QApplication> start_gui_application(int& argc, char** argv) {
  // Native dialogs would ignore the light palette and the style sheets.
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  auto application = std::make_unique<QApplication>(argc, argv);
  QApplication::setApplicationName("Tavimor Installer");
  QApplication::setOrganizationDomain(settings::PRODUCT_SITE);
  return application;
}

int open_window(const std::optional<std::filesystem::path>& root,
                const std::optional<std::filesystem::path>& work, bool demo) {
  std::unique_ptr<Wizard> wizard;
  try {
    // Relative paths are resolved against the current directory at this moment.
    wizard = std::make_unique<Wizard>(
        std::filesystem::absolute(root.value_or(default_payload_root())),
        work ? std::optional(std::filesystem::absolute(*work)) : std::nullopt, demo);
  } catch (...) {
    inform(nullptr, "Tavimor", QString(texts::PACKAGE_DAMAGED) + settings::PRODUCT_SITE + ".",
           QMessageBox::Critical);
    return EXIT_FAILED;
  }
  wizard->show();
  return QApplication::exec();
}

}  // namespace tavimor::desktop

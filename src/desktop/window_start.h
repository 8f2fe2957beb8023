// Starting the GUI application and the wizard window.
#pragma once

#include <QApplication>
#include <filesystem>
#include <memory>
#include <optional>

namespace tavimor::desktop {

// The GUI application, named "Tavimor Installer" with the product's site as organisation domain,
// with native dialogs switched off.
// argc and argv must outlive it.
std::unique_ptr<QApplication> start_gui_application(int& argc, char** argv);

// Needs the GUI application. Creates the wizard over root (default: the payload shipped with the
// program), the workspace work (default: the per-user one) and demo, shows it and runs the event
// loop, whose result it returns. A wizard that cannot be created (in practice: the payload does
// not verify) is reported in a critical box without a parent, and the result is 1.
int open_window(const std::optional<std::filesystem::path>& root,
                const std::optional<std::filesystem::path>& work, bool demo);

}  // namespace tavimor::desktop

// The controller the desktop program uses: its own tool preparation, and debug-bridge connections
// closed after every clock action.
#pragma once

#include "controller/installer.h"

namespace tavimor {

class DesktopInstaller : public Installer {
 public:
  using Installer::Installer;

  // "tools" runs prepare_tools; every other action runs as in Installer.
  void perform(const std::string& action, const Json& body) override;

  // Builds the desktop tool set (see desktop_tools.h), stores it and enters tools_ready. Fails
  // with "The desktop package is missing its filesystem tool" when no packer can be found, or
  // with the tool download's failure on Windows.
  void prepare_tools();

 protected:
  // Closes the transport's connections before the next action can be begun.
  void after_action() override;
};

}  // namespace tavimor

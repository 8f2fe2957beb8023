/*
 * Resolves shipped files relative to the running program's own folder, so each call needs an
 * existing QCoreApplication.
 */
#include "desktop/resources.h"

#include <QCoreApplication>

namespace tavimor::desktop {

std::filesystem::path resource_dir() {
  return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString());
}

std::filesystem::path default_payload_root() { return resource_dir() / "payload"; }

std::filesystem::path check_mark_icon() { return resource_dir() / "check.svg"; }

}  // namespace tavimor::desktop

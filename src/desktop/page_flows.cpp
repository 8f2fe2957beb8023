// The flows of the install, Owlet account and done pages. Only opening the account page exists so
// far; the other operations are wired to their buttons and do nothing until their flows exist.
#include <QLabel>
#include <QStackedWidget>

#include "desktop/wizard.h"

namespace tavimor::desktop {

void Wizard::open_account() {
  ui_.pages->setCurrentIndex(2);
  set_status(t(texts::OPEN_ACCOUNT));
}

void Wizard::prepare_clock() {}
void Wizard::start_install() {}
void Wizard::finish_install() {}
void Wizard::open_backups() {}
void Wizard::refresh() {}
void Wizard::save_account() {}
void Wizard::choose_sock() {}
void Wizard::check_account() {}
void Wizard::complete(bool) {}
void Wizard::open_clock() {}
void Wizard::another_clock() {}

}  // namespace tavimor::desktop

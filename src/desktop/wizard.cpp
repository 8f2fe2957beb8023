/*
 * Builds the wizard window and holds its shared behaviour: language switching, page-dependent
 * buttons and closing. The constructor first creates the installer (none in demo mode) and the
 * event carrier. It connects the carrier's signals queued, so worker threads deliver results on
 * the GUI thread. It then builds the four pages, moves four buttons under the page area, and
 * applies style and texts. A timer calls refresh every 600 ms, and the first search starts 100 ms
 * after the event loop runs. The shared cancel event is set on close and on destruction.
 */
#include "desktop/wizard.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "controller/workspace.h"
#include "desktop/dialogs.h"
#include "desktop/palette.h"
#include "desktop/resources.h"
#include "desktop/wizard_style.h"
#include "tavimor/build_settings.h"

namespace tavimor::desktop {

namespace {

constexpr int POLL_MS = 600;
constexpr int FIRST_SCAN_MS = 100;

std::unique_ptr<DesktopInstaller> make_installer(const std::filesystem::path& root,
                                                 const std::optional<std::filesystem::path>& work,
                                                 bool demo) {
  // Demo mode has no installer; closeEvent checks for null before using it.
  if (demo) return nullptr;
  // Without work, the workspace returned by workspace() is used.
  return std::make_unique<DesktopInstaller>(root, work ? *work : workspace());
}

// A job may still hold the carrier after the window is gone; it is then deleted on the GUI
// thread, whichever thread lets go of it last.
std::shared_ptr<Events> make_events() {
  // deleteLater defers deletion to the event loop of the object's own thread, the GUI thread where
  // it was created.
  return std::shared_ptr<Events>(new Events, [](Events* events) { events->deleteLater(); });
}

QLabel* plain_label(const QString& text = {}) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

Wizard::Wizard(const std::filesystem::path& root, const std::optional<std::filesystem::path>& work,
               bool demo)
    : demo_(demo), events_(make_events()), installer_(make_installer(root, work, demo)) {
  // Registration lets JobValue travel through the queued connections below.
  qRegisterMetaType<JobValue>();
  connect(events_.get(), &Events::result, this, &Wizard::result, Qt::QueuedConnection);
  connect(events_.get(), &Events::search_progress, this, &Wizard::search_progress,
          Qt::QueuedConnection);

  setWindowTitle("Tavimor · TC002 Setup");
  resize(800, 730);
  setMinimumSize(650, 650);
  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(34, 28, 34, 24);
  layout->setSpacing(16);
  setCentralWidget(central);

  auto* brand_row = new QHBoxLayout;
  QLabel* brand = plain_label("tavimor");
  brand->setObjectName("brand");
  brand_row->addWidget(brand);
  brand_row->addStretch();
  ui_.languages = new QComboBox;
  ui_.languages->addItems({"Deutsch", "English"});
  brand_row->addWidget(ui_.languages);
  layout->addLayout(brand_row);

  ui_.head = plain_label();
  ui_.head->setObjectName("heading");
  ui_.head->setWordWrap(true);
  layout->addWidget(ui_.head);
  ui_.intro = plain_label();
  ui_.intro->setWordWrap(true);
  layout->addWidget(ui_.intro);
  ui_.steps = plain_label();
  ui_.steps->setObjectName("steps");
  layout->addWidget(ui_.steps);
  ui_.pages = new QStackedWidget;
  layout->addWidget(ui_.pages, 1);

  build_search();
  build_install();
  build_account();
  build_done();
  // These buttons are built inside the page layouts, then moved into the window layout under the
  // page stack, so navigation shows them whatever page is scrolled.
  for (QPushButton* moved : {ui_.next, ui_.updates, ui_.finish, ui_.save}) {
    moved->parentWidget()->layout()->removeWidget(moved);
    layout->addWidget(moved);
  }
  connect(ui_.pages, &QStackedWidget::currentChanged, this, &Wizard::navigation);
  // Called once by hand, because currentChanged fires only on later page changes.
  navigation(0);

  ui_.status = plain_label();
  ui_.status->setWordWrap(true);
  layout->addWidget(ui_.status);
  ui_.progress = new QProgressBar;
  ui_.progress->setRange(0, 0);
  ui_.progress->hide();
  layout->addWidget(ui_.progress);
  ui_.footer =
      plain_label(QString("TC002 · Desktop ") + settings::VERSION + (demo_ ? " · DEMO" : ""));
  ui_.footer->setObjectName("muted");
  layout->addWidget(ui_.footer);

  setPalette(light_palette());
  setStyleSheet(window_style());
  // Appended to the window style rather than replacing it.
  setStyleSheet(styleSheet() + " " + check_box_style(check_mark_icon()));
  // Connected only now: translate reads widgets that exist from here on.
  connect(ui_.languages, &QComboBox::currentIndexChanged, this, [this] { translate(); });
  translate();

  timer_ = new QTimer(this);
  timer_->setInterval(POLL_MS);
  connect(timer_, &QTimer::timeout, this, &Wizard::refresh);
  timer_->start();
  // A single shot, so the first scan starts only once the event loop runs.
  QTimer::singleShot(FIRST_SCAN_MS, this, &Wizard::search);
}

// Stops a scan still running; the job keeps its own reference to the event, so it stays valid.
Wizard::~Wizard() { cancel_->set(); }

QString Wizard::t(const char* de, const char* en) const {
  // Any language other than de shows English.
  return QString::fromUtf8(lang_ == "de" ? de : en);
}

void Wizard::translate() {
  lang_ = ui_.languages->currentIndex() == 0 ? "de" : "en";
  ui_.head->setText(t(texts::HEADING));
  ui_.intro->setText(t(texts::INTRO));
  ui_.steps->setText(t(texts::STEPS));
  for (const Registered& entry : widgets_) {
    const QString& text = lang_ == "de" ? entry.de : entry.en;
    if (auto* label = qobject_cast<QLabel*>(entry.widget)) label->setText(text);
    if (auto* button = qobject_cast<QAbstractButton*>(entry.widget)) button->setText(text);
  }
  // Refilling the region chooser drops its selection, so the index is saved and restored; -1, on
  // the first fill, becomes the first item, Europe.
  const int region = ui_.region->currentIndex();
  ui_.region->clear();
  ui_.region->addItems({t("Europa", "Europe"), t("International", "International")});
  ui_.region->setCurrentIndex(region == -1 ? 0 : region);
}

void Wizard::navigation(int index) {
  ui_.next->setVisible(index == 0);
  ui_.save->setVisible(index == 2);
  // On the install page the poll decides.
  if (index != 1) ui_.finish->setVisible(false);
  // Updates are offered only for a selected clock that already runs tavimor.
  ui_.updates->setVisible(index == 0 && selected_ && selected_->kind == "tavimor");
}

void Wizard::set_status(const QString& text) { ui_.status->setText(text); }

void Wizard::closeEvent(QCloseEvent* event) {
  // Closing would end the program in the middle of a step that writes to the clock.
  if (installer_ && installer_->snapshot().busy) {
    inform(this, "Tavimor", t(texts::BUSY_CLOSE));
    event->ignore();
    return;
  }
  // Stops a running scan and empties both password fields before the window closes.
  cancel_->set();
  ui_.password->clear();
  ui_.web_password->clear();
  event->accept();
}

}  // namespace tavimor::desktop

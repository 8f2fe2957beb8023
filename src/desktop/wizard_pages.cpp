// The four pages of the wizard and the helpers that register their texts.
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "desktop/wizard.h"

namespace tavimor::desktop {

namespace {

// A plain widget with its own vertical layout, as the install page's two cards are.
QVBoxLayout* card(QBoxLayout* page, QWidget*& widget, const char* name, int spacing) {
  // The caller's pointer receives the new widget, so a Widgets field is filled in the same call.
  widget = new QWidget;
  widget->setObjectName(name);
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(16, 14, 16, 14);
  layout->setSpacing(spacing);
  page->addWidget(widget);
  return layout;
}

}  // namespace

// Each call adds one scrolling page to the stack, so the order of the build calls sets page
// indices 0 to 3, which navigation and continue_clock rely on.
QVBoxLayout* Wizard::page() {
  auto* content = new QWidget;
  content->setObjectName("page");
  // The id selector limits the background to this content widget and does not reach its children.
  content->setStyleSheet("QWidget#page{background:#f5f8f6}");
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 6, 8, 0);
  layout->setSpacing(13);
  auto* scroll = new QScrollArea;
  // The content resizes with the scroll area; scrolling starts only once the content is taller
  // than the view.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(content);
  ui_.pages->addWidget(scroll);
  return layout;
}

// Creates a wrapped plain-text label with no text yet; translate fills it from the registry entry
// pushed below, so the label follows the language chooser.
QLabel* Wizard::text(QBoxLayout* layout, const char* de, const char* en) {
  auto* label = new QLabel;
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  layout->addWidget(label);
  widgets_.push_back({label, QString::fromUtf8(de), QString::fromUtf8(en)});
  return label;
}

QPushButton* Wizard::button(QBoxLayout* layout, const char* de, const char* en,
                            std::function<void()> action, bool primary) {
  auto* button = new QPushButton;
  // The connection has this window as context, so the action is dropped together with the window.
  connect(button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
  // The object name lets a style sheet pick out the main buttons.
  if (primary) button->setObjectName("primary");
  layout->addWidget(button);
  // The button starts without text; translate sets it from this entry.
  widgets_.push_back({button, QString::fromUtf8(de), QString::fromUtf8(en)});
  return button;
}

void Wizard::build_search() {
  QVBoxLayout* layout = page();
  text(layout, "Uhr und Computer müssen im selben Heimnetz sein. Die Uhr bleibt am USB-Netzteil.",
       "Connect the clock and computer to the same home network. Keep the clock on USB power.");
  ui_.clocks = new QListWidget;
  // Every row change, including -1 when show_clocks clears the list, goes to select_clock.
  connect(ui_.clocks, &QListWidget::currentRowChanged, this, &Wizard::select_clock);
  layout->addWidget(ui_.clocks);
  // search returns at once while a job runs, and set_job_controls also disables this button
  // meanwhile.
  ui_.scan = button(layout, "Erneut suchen", "Search again", [this] { search(); });
  auto* row = new QHBoxLayout;
  layout->addLayout(row);
  ui_.ip = new QLineEdit;
  ui_.ip->setPlaceholderText("192.168.1.123");
  row->addWidget(ui_.ip);
  ui_.manual = button(row, "Adresse prüfen", "Check address", [this] { check_address(); });
  ui_.help = text(layout,
                  "Keine Uhr gefunden? Verbinde eine neue TC002 zunächst über „U-Clock“ mit "
                  "deinem Heim-WLAN. Eine bekannte IP-Adresse kannst du oben eingeben.",
                  "No clock found? First connect a new TC002 to home Wi-Fi through “U-Clock”. You "
                  "can also enter a known IP address above.");
  ui_.next = button(
      layout, "Mit dieser Uhr fortfahren", "Continue with this clock", [this] { continue_clock(); },
      true);
  // Stays disabled until select_clock finds a valid selection and no job is running.
  ui_.next->setEnabled(false);
  ui_.updates = button(layout, "App-Updates für diese Uhr", "App updates for this clock",
                       [this] { open_updates(); });
  // Hidden at first; navigation then decides from the page and the selected clock's kind.
  ui_.updates->hide();
}

void Wizard::build_install() {
  QVBoxLayout* layout = page();
  ui_.install_note =
      text(layout,
           "Die Uhr wird geprüft und ihre ursprünglichen Dateien werden auf diesem Computer "
           "gesichert. Erst nach deiner Bestätigung wird Tavimor installiert.",
           "The clock is checked and its original files are backed up on this computer. Tavimor "
           "is installed only after you confirm.");

  // The whole card is reachable as ui_.requirements, so other code can show or hide it at once.
  QVBoxLayout* requirements = card(layout, ui_.requirements, "requirements", 8);
  text(requirements, "Vor dem Installieren bestätigen", "Confirm before installing")
      ->setObjectName("requirementTitle");
  text(requirements,
       "Die Uhr ist am USB-Netzteil, der Computer bleibt eingeschaltet und beide sind im selben "
       "Heimnetz.",
       "The clock is on USB power, the computer stays awake and both are on the same home "
       "network.");
  // Toggling runs refresh at once instead of waiting for the next 600 ms poll.
  ui_.power = new QCheckBox;
  connect(ui_.power, &QCheckBox::toggled, this, &Wizard::refresh);
  requirements->addWidget(ui_.power);
  // Registered by hand, since the check box is made by neither text nor button; translate reaches
  // it as an abstract button.
  widgets_.push_back(
      {ui_.power, "Ja, diese Voraussetzungen sind erfüllt.", "Yes, these requirements are met."});

  ui_.install_hint = text(layout,
                          "Bitte das Kästchen oben anhaken. Damit schaltest du „Tavimor "
                          "installieren“ frei.",
                          "Tick the box above to enable “Install Tavimor”.");
  ui_.install = button(
      layout, "Tavimor installieren", "Install Tavimor", [this] { start_install(); }, true);

  QVBoxLayout* restart = card(layout, ui_.restart_steps, "restartSteps", 10);
  // The id selector scopes the frame to the card itself, so the labels inside get no border.
  ui_.restart_steps->setStyleSheet(
      "QWidget#restartSteps{background:#fff;border:1px solid #9dc6b8;border-radius:8px}");
  text(restart, "Jetzt die Uhr neu starten", "Restart your clock now")
      ->setObjectName("requirementTitle");
  text(restart, "1. Lass die Uhr am USB-Netzteil angeschlossen.",
       "1. Leave the clock connected to its USB power adapter.");
  text(restart,
       "2. Schalte die Uhr am seitlichen Ein-/Ausschalter aus. Warte bei dunklem Display fünf "
       "Sekunden und schalte sie wieder ein.",
       "2. Turn the clock off with its side power switch. Wait five seconds with the display "
       "dark, then turn it back on.");
  text(restart,
       "3. Warte etwa eine Minute. „TAVIMOR / LOCAL SETUP“ bedeutet: Die App läuft und wartet "
       "auf deine Owlet-Zugangsdaten.",
       "3. Wait about a minute. “TAVIMOR / LOCAL SETUP” means the app is running and waiting for "
       "your Owlet account details.");
  text(restart,
       "4. Klicke auf „Neustart prüfen“. Wenn die Prüfung erfolgreich ist, öffnet sich "
       "automatisch die Owlet-Einrichtung.",
       "4. Click “Check restart”. Once the check passes, Owlet setup opens automatically.");
  text(restart,
       "Den kleinen Reset-Pin neben USB-C nicht drücken. Nur das USB-Kabel abzuziehen reicht "
       "wegen des Akkus nicht aus.",
       "Do not press the small reset pin next to USB-C. Unplugging USB alone is not enough "
       "because the clock has a battery.");

  // One of the four buttons the constructor moves under the page area; navigation hides it on
  // every page but 1, and on page 1 it is left to the poll.
  ui_.finish = button(
      layout, "Neustart prüfen", "Check restart", [this] { finish_install(); }, true);
  ui_.retry = button(layout, "Verbindung und Vorbereitung erneut prüfen",
                     "Check connection and preparation again", [this] { prepare_clock(); });
  // The stretch pushes skip and backups to the bottom when the page is taller than its content.
  layout->addStretch();
  ui_.skip = button(
      layout, "Weiter zur Owlet-Einrichtung", "Continue to Owlet setup", [this] { open_account(); },
      true);
  ui_.backups =
      button(layout, "Sicherungsordner öffnen", "Open backup folder", [this] { open_backups(); });
}

void Wizard::build_account() {
  QVBoxLayout* layout = page();
  text(layout,
       "Die Daten gehen direkt an deine ausgewählte Uhr. Der Installer speichert das Passwort "
       "nicht auf diesem Computer.",
       "Details go directly to your selected clock. The installer does not save the password on "
       "this computer.");
  text(layout, "Owlet-E-Mail", "Owlet email");
  ui_.email = new QLineEdit;
  layout->addWidget(ui_.email);
  text(layout, "Owlet-Passwort", "Owlet password");
  ui_.password = new QLineEdit;
  ui_.password->setEchoMode(QLineEdit::Password);
  layout->addWidget(ui_.password);
  // Left empty here; translate fills it and refills it on each language change.
  ui_.region = new QComboBox;
  layout->addWidget(ui_.region);
  text(layout, "Web-Passwort der Uhr (nur falls eingerichtet)",
       "Clock web password (only if configured)");
  ui_.web_password = new QLineEdit;
  ui_.web_password->setEchoMode(QLineEdit::Password);
  layout->addWidget(ui_.web_password);
  // Moved under the page area by the constructor and shown only on page 2.
  ui_.save = button(
      layout, "Auf der Uhr speichern und Verbindung prüfen", "Save on clock and check connection",
      [this] { save_account(); }, true);
  // paired and choose start hidden.
  ui_.paired = new QComboBox;
  ui_.paired->hide();
  layout->addWidget(ui_.paired);
  ui_.choose = button(layout, "Diese Socke verwenden", "Use this sock", [this] { choose_sock(); });
  ui_.choose->hide();
  ui_.check = button(layout, "Bestehende Owlet-Verbindung prüfen",
                     "Check existing Owlet connection", [this] { check_account(); });
  ui_.later = button(layout, "Später auf der Uhr einrichten", "Set up on the clock later",
                     [this] { complete(false); });
}

void Wizard::build_done() {
  QVBoxLayout* layout = page();
  ui_.done_text = text(layout,
                       "Tavimor ist bereit. Die Uhr läuft selbstständig weiter. Du kannst den "
                       "Installer schließen.",
                       "Tavimor is ready. The clock runs independently. You can close the "
                       "installer.");
  // The done page's buttons are not kept in ui_; only their registry entries refer to them.
  button(
      layout, "Weboberfläche meiner Uhr öffnen", "Open my clock’s web interface",
      [this] { open_clock(); }, true);
  // Shares open_updates with the search page, which does nothing in demo mode, while a job runs or
  // without a selected clock.
  button(layout, "App-Updates prüfen", "Check app updates", [this] { open_updates(); });
  button(layout, "Weitere Uhr einrichten", "Set up another clock", [this] { another_clock(); });
  // Keeps the text and buttons at the top when the page is taller than its content.
  layout->addStretch();
}

}  // namespace tavimor::desktop

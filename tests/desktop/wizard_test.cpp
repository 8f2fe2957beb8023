// The wizard window in demo mode, which never touches the network: widgets, texts, style,
// language, the buttons under the page area and the search page's handling of results.
#include "desktop/wizard.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "desktop/gui_application.h"
#include "desktop/resources.h"
#include "desktop/window_start.h"

namespace tavimor::desktop {
namespace {

// Builds a record as a search would return it: an app clock on port 8080 with the app name, any
// other kind on port 80 with the stock name. is_protected keeps its default.
ClockRecord clock(const std::string& ip, const std::string& kind, const std::string& version) {
  return {.ip = ip,
          .port = kind == "tavimor" ? 8080 : 80,
          .kind = kind,
          .name = kind == "tavimor" ? "Tavimor TC002" : "Ulanzi TC002",
          .version = version};
}

// Each test starts from a demo-mode wizard with an empty payload root and no workspace. SetUp
// waits until the demo scan's result has landed, so found() already holds the one demo clock.
class WizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::gui_application();
    wizard = std::make_unique<Wizard>("", std::nullopt, true);
    // The demo scan runs from the start timer; let it land so each test starts from rest.
    ASSERT_TRUE(test::wait_until([&] { return !wizard->found().empty(); }, 5000));
  }

  const Wizard::Widgets& ui() const { return wizard->ui(); }
  QString status() const { return ui().status->text(); }

  // Delivers a job's outcome the way a worker thread does.
  void deliver(const QString& kind, const JobValue& value) {
    // Emitting the result signal stands in for a worker thread. processEvents then lets any queued
    // reaction run before the test reads the widgets.
    emit wizard->events().result(kind, value);
    QCoreApplication::processEvents();
  }
  void progress(int done, int total, int found) {
    // Delivers a scan progress step in the same way: done addresses, total addresses and clocks
    // found so far.
    emit wizard->events().search_progress(done, total, found);
    QCoreApplication::processEvents();
  }
  std::vector<QString> lines() const {
    std::vector<QString> lines;
    for (int row = 0; row < ui().clocks->count(); ++row)
      lines.push_back(ui().clocks->item(row)->text());
    return lines;
  }

  std::unique_ptr<Wizard> wizard;
};

TEST_F(WizardTest, WindowFrameAndFixedWidgets) {
  EXPECT_EQ(wizard->windowTitle(), "Tavimor · TC002 Setup");
  EXPECT_EQ(wizard->size(), QSize(800, 730));
  EXPECT_EQ(wizard->minimumSize(), QSize(650, 650));
  // The central widget uses a vertical box layout, and its margins and spacing are part of the
  // pinned look.
  auto* layout = qobject_cast<QVBoxLayout*>(wizard->centralWidget()->layout());
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->contentsMargins(), QMargins(34, 28, 34, 24));
  EXPECT_EQ(layout->spacing(), 16);

  auto* brand = wizard->findChild<QLabel*>("brand");
  ASSERT_NE(brand, nullptr);
  EXPECT_EQ(brand->text(), "tavimor");
  // There are two languages, German first and selected at start.
  EXPECT_EQ(ui().languages->count(), 2);
  EXPECT_EQ(ui().languages->itemText(0), "Deutsch");
  EXPECT_EQ(ui().languages->itemText(1), "English");
  EXPECT_EQ(ui().languages->currentIndex(), 0);
  EXPECT_EQ(ui().head->objectName(), "heading");
  EXPECT_EQ(ui().steps->objectName(), "steps");
  // The steps line must not wrap, so the arrows between the steps stay on one line.
  EXPECT_FALSE(ui().steps->wordWrap());
  EXPECT_EQ(ui().footer->objectName(), "muted");
  EXPECT_EQ(ui().footer->text(), "TC002 · Desktop 1.0.0 · DEMO");
  EXPECT_EQ(ui().progress->minimum(), 0);
  EXPECT_TRUE(ui().progress->isHidden());
  EXPECT_EQ(ui().ip->placeholderText(), "192.168.1.123");
  EXPECT_EQ(ui().password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(ui().web_password->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(ui().paired->isHidden());
  EXPECT_TRUE(ui().choose->isHidden());
  EXPECT_EQ(ui().requirements->objectName(), "requirements");
  EXPECT_EQ(ui().restart_steps->objectName(), "restartSteps");
  // The five main action buttons share the object name "primary", which the style sheet's
  // QPushButton#primary rule fills in the accent colour.
  for (QPushButton* primary : {ui().next, ui().install, ui().finish, ui().skip, ui().save}) {
    EXPECT_EQ(primary->objectName(), "primary");
  }
  // The window palette matches the background that the style sheet gives QMainWindow.
  EXPECT_EQ(wizard->palette().color(QPalette::Window), QColor("#f5f8f6"));
}

TEST_F(WizardTest, FourPagesInScrollAreasWithTheButtonsMovedUnderThem) {
  // Each of the four pages sits in its own resizable, frameless scroll area, so a small window
  // scrolls the page instead of squeezing it.
  ASSERT_EQ(ui().pages->count(), 4);
  for (int index = 0; index < 4; ++index) {
    auto* scroll = qobject_cast<QScrollArea*>(ui().pages->widget(index));
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->widgetResizable());
    EXPECT_EQ(scroll->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(scroll->widget()->objectName(), "page");
    EXPECT_EQ(scroll->widget()->layout()->contentsMargins(), QMargins(0, 6, 8, 0));
    EXPECT_EQ(scroll->widget()->layout()->spacing(), 13);
  }
  // One known widget per page fixes the page order: clock list, requirements check box, region
  // choice, then the finished text.
  EXPECT_TRUE(ui().pages->widget(0)->isAncestorOf(ui().clocks));
  EXPECT_TRUE(ui().pages->widget(1)->isAncestorOf(ui().power));
  EXPECT_TRUE(ui().pages->widget(2)->isAncestorOf(ui().region));
  EXPECT_TRUE(ui().pages->widget(3)->isAncestorOf(ui().done_text));

  // The buttons, status line, progress bar and footer follow the page stack directly in the
  // central layout, in this order and outside any scroll area. Only the stack takes a stretch of
  // 1, so extra height goes to the pages.
  QLayout* layout = wizard->centralWidget()->layout();
  const int pages = layout->indexOf(ui().pages);
  const QWidget* expected[] = {ui().next,   ui().updates,  ui().finish, ui().save,
                               ui().status, ui().progress, ui().footer};
  for (int offset = 0; offset < 7; ++offset) {
    EXPECT_EQ(layout->itemAt(pages + 1 + offset)->widget(), expected[offset]) << offset;
  }
  EXPECT_EQ(qobject_cast<QBoxLayout*>(layout)->stretch(pages), 1);
}

TEST_F(WizardTest, RegistryHoldsEveryTextPairInPageOrder) {
  const std::pair<const char*, const char*> expected[] = {
      {"Uhr und Computer müssen im selben Heimnetz sein. Die Uhr bleibt am USB-Netzteil.",
       "Connect the clock and computer to the same home network. Keep the clock on USB power."},
      {"Erneut suchen", "Search again"},
      {"Adresse prüfen", "Check address"},
      {"Keine Uhr gefunden? Verbinde eine neue TC002 zunächst über „U-Clock“ mit deinem "
       "Heim-WLAN. Eine bekannte IP-Adresse kannst du oben eingeben.",
       "No clock found? First connect a new TC002 to home Wi-Fi through “U-Clock”. You can also "
       "enter a known IP address above."},
      {"Mit dieser Uhr fortfahren", "Continue with this clock"},
      {"App-Updates für diese Uhr", "App updates for this clock"},
      {"Die Uhr wird geprüft und ihre ursprünglichen Dateien werden auf diesem Computer "
       "gesichert. Erst nach deiner Bestätigung wird Tavimor installiert.",
       "The clock is checked and its original files are backed up on this computer. Tavimor is "
       "installed only after you confirm."},
      {"Vor dem Installieren bestätigen", "Confirm before installing"},
      {"Die Uhr ist am USB-Netzteil, der Computer bleibt eingeschaltet und beide sind im selben "
       "Heimnetz.",
       "The clock is on USB power, the computer stays awake and both are on the same home "
       "network."},
      {"Ja, diese Voraussetzungen sind erfüllt.", "Yes, these requirements are met."},
      {"Bitte das Kästchen oben anhaken. Damit schaltest du „Tavimor installieren“ frei.",
       "Tick the box above to enable “Install Tavimor”."},
      {"Tavimor installieren", "Install Tavimor"},
      {"Jetzt die Uhr neu starten", "Restart your clock now"},
      {"1. Lass die Uhr am USB-Netzteil angeschlossen.",
       "1. Leave the clock connected to its USB power adapter."},
      {"2. Schalte die Uhr am seitlichen Ein-/Ausschalter aus. Warte bei dunklem Display fünf "
       "Sekunden und schalte sie wieder ein.",
       "2. Turn the clock off with its side power switch. Wait five seconds with the display "
       "dark, then turn it back on."},
      {"3. Warte etwa eine Minute. „TAVIMOR / LOCAL SETUP“ bedeutet: Die App läuft und wartet "
       "auf deine Owlet-Zugangsdaten.",
       "3. Wait about a minute. “TAVIMOR / LOCAL SETUP” means the app is running and waiting for "
       "your Owlet account details."},
      {"4. Klicke auf „Neustart prüfen“. Wenn die Prüfung erfolgreich ist, öffnet sich "
       "automatisch die Owlet-Einrichtung.",
       "4. Click “Check restart”. Once the check passes, Owlet setup opens automatically."},
      {"Den kleinen Reset-Pin neben USB-C nicht drücken. Nur das USB-Kabel abzuziehen reicht "
       "wegen des Akkus nicht aus.",
       "Do not press the small reset pin next to USB-C. Unplugging USB alone is not enough "
       "because the clock has a battery."},
      {"Neustart prüfen", "Check restart"},
      {"Verbindung und Vorbereitung erneut prüfen", "Check connection and preparation again"},
      {"Weiter zur Owlet-Einrichtung", "Continue to Owlet setup"},
      {"Sicherungsordner öffnen", "Open backup folder"},
      {"Die Daten gehen direkt an deine ausgewählte Uhr. Der Installer speichert das Passwort "
       "nicht auf diesem Computer.",
       "Details go directly to your selected clock. The installer does not save the password on "
       "this computer."},
      {"Owlet-E-Mail", "Owlet email"},
      {"Owlet-Passwort", "Owlet password"},
      {"Web-Passwort der Uhr (nur falls eingerichtet)", "Clock web password (only if configured)"},
      {"Auf der Uhr speichern und Verbindung prüfen", "Save on clock and check connection"},
      {"Diese Socke verwenden", "Use this sock"},
      {"Bestehende Owlet-Verbindung prüfen", "Check existing Owlet connection"},
      {"Später auf der Uhr einrichten", "Set up on the clock later"},
      {"Tavimor ist bereit. Die Uhr läuft selbstständig weiter. Du kannst den Installer "
       "schließen.",
       "Tavimor is ready. The clock runs independently. You can close the installer."},
      {"Weboberfläche meiner Uhr öffnen", "Open my clock’s web interface"},
      {"App-Updates prüfen", "Check app updates"},
      {"Weitere Uhr einrichten", "Set up another clock"},
  };
  // registry holds each translatable widget with its German and English text, in page order. At
  // start each widget shows its German text.
  const auto& registry = wizard->registry();
  ASSERT_EQ(registry.size(), std::size(expected));
  // Reads the text of a label or, failing that, of a button.
  auto shown = [](QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    return qobject_cast<QAbstractButton*>(widget)->text();
  };
  for (std::size_t i = 0; i < registry.size(); ++i) {
    SCOPED_TRACE(expected[i].second);
    EXPECT_EQ(registry[i].de, QString::fromUtf8(expected[i].first));
    EXPECT_EQ(registry[i].en, QString::fromUtf8(expected[i].second));
    EXPECT_EQ(shown(registry[i].widget), registry[i].de);
    // Registered labels wrap and take plain text, so quotation marks and other characters in the
    // translations are shown as written.
    if (auto* label = qobject_cast<QLabel*>(registry[i].widget)) {
      EXPECT_TRUE(label->wordWrap());
      EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
  }
  // Spot checks tie entries to the widgets they rewrite: entry 4 is Continue, entry 9 is the
  // requirements check box and entry 30 is the finished text.
  EXPECT_EQ(registry[4].widget, ui().next);
  EXPECT_EQ(registry[9].widget, ui().power);
  EXPECT_EQ(registry[30].widget, ui().done_text);
}

TEST_F(WizardTest, LanguageSwitchRewritesTextsKeepsTheRegionAndLeavesTheStatus) {
  // The heading and the steps line are not in the registry, and the language switch rewrites them
  // on its own.
  EXPECT_EQ(ui().head->text(), "Deine TC002. Einfach eingerichtet.");
  EXPECT_EQ(ui().steps->text(),
            "1  Uhr finden     →     2  Installieren     →     3  Owlet einrichten");
  EXPECT_EQ(ui().region->itemText(0), "Europa");
  // A region other than the first is chosen so that the switch can show it keeps the index while
  // the item texts change.
  ui().region->setCurrentIndex(1);
  const QString status_before = status();
  // This status was written by the demo scan that SetUp waited for.
  ASSERT_EQ(status_before, "1 Uhr(en) gefunden. Wähle deine Uhr aus.");

  ui().languages->setCurrentIndex(1);
  // lang() reports the current language code, here "en" after choosing the second entry.
  EXPECT_EQ(wizard->lang(), "en");
  EXPECT_EQ(ui().head->text(), "Your TC002. Easy to set up.");
  EXPECT_EQ(ui().intro->text(), "We find your clock and guide you through connecting Owlet.");
  EXPECT_EQ(ui().steps->text(), "1  Find clock     →     2  Install     →     3  Set up Owlet");
  EXPECT_EQ(ui().region->count(), 2);
  EXPECT_EQ(ui().region->itemText(0), "Europe");
  EXPECT_EQ(ui().region->currentIndex(), 1);
  EXPECT_EQ(ui().region->currentText(), "International");
  // After the switch every registered label and button shows its English text.
  for (const Wizard::Registered& entry : wizard->registry()) {
    if (auto* label = qobject_cast<QLabel*>(entry.widget)) {
      EXPECT_EQ(label->text(), entry.en);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(entry.widget)) {
      EXPECT_EQ(button->text(), entry.en);
    }
  }
  // A status already on screen stays in the old language; only texts written after the switch use
  // the new one.
  EXPECT_EQ(status(), status_before);
  EXPECT_EQ(ui().footer->text(), "TC002 · Desktop 1.0.0 · DEMO");

  // Texts written from now on take the new language.
  ui().scan->click();
  // The rescan writes a fresh status, which now comes out in English.
  ASSERT_TRUE(test::wait_until([&] { return !wizard->worker_busy(); }, 5000));
  EXPECT_EQ(status(), "1 clock(s) found. Select your clock.");

  ui().languages->setCurrentIndex(0);
  // Switching back restores the German texts and still keeps the chosen region.
  EXPECT_EQ(ui().region->currentText(), "International");
  EXPECT_EQ(ui().next->text(), "Mit dieser Uhr fortfahren");
}

TEST_F(WizardTest, StyleSheetHoldsTheWindowRulesThenTheCheckBoxRules) {
  // The check-mark icon enters the style sheet as an absolute path in quotes, built here in the
  // same way for the comparison.
  const QString icon =
      QString::fromStdString(std::filesystem::absolute(check_mark_icon()).string());
  // The window rules come first and three check-box indicator rules come last. The later
  // QCheckBox::indicator rule adds background and border to the size set by the earlier one.
  EXPECT_EQ(wizard->styleSheet(),
            "QMainWindow,QDialog{background:#f5f8f6} "
            "QWidget{font-size:14px;color:#253431} "
            "QLabel#brand{font-size:29px;font-weight:700;color:#087f70} "
            "QLabel#heading{font-size:28px;font-weight:700} "
            "QLabel#steps{font-size:13px;color:#087f70} "
            "QLabel#muted{color:#687c74;font-size:12px} "
            "QWidget#requirements{background:#fff;border:1px solid #9dc6b8;border-radius:8px} "
            "QLabel#requirementTitle{font-weight:600;color:#075f54} "
            "QCheckBox{spacing:10px;min-height:30px;font-weight:600} "
            "QCheckBox::indicator{width:22px;height:22px} "
            "QPushButton{padding:12px 18px;border:1px solid #b9cfc4;border-radius:7px;"
            "background:#fff} "
            "QPushButton#primary{background:#087f70;color:white;font-weight:600;border:0} "
            "QPushButton:disabled,QPushButton#primary:disabled{color:#596b62;background:#dfe7e2;"
            "border:1px solid #c2d0c8} "
            "QLineEdit,QComboBox,QListWidget{background:#fff;border:1px solid #c9d8d0;"
            "border-radius:6px;padding:9px} "
            "QListWidget::item{padding:12px} "
            "QListWidget::item:selected{background:#d7eee3;color:#174437} "
            "QProgressBar{max-height:6px;border:0;background:#dce7e0} "
            "QProgressBar::chunk{background:#087f70} "
            "QCheckBox::indicator{background:#fff;border:2px solid #6b8378;border-radius:4px} "
            "QCheckBox::indicator:checked{background:#087f70;border-color:#087f70;image:url(\"" +
                icon +
                "\")} "
                "QCheckBox::indicator:hover{border-color:#253431}");
  // An absolute path on the platform these tests run on begins with a slash.
  EXPECT_TRUE(icon.startsWith('/'));
  // The icon is beside the program and the toolkit can draw it.
  EXPECT_FALSE(QIcon(icon).pixmap(22, 22).isNull());
  // The restart steps box carries its own style sheet, with the same look as the requirements box
  // rule.
  EXPECT_EQ(ui().restart_steps->styleSheet(),
            "QWidget#restartSteps{background:#fff;border:1px solid #9dc6b8;border-radius:8px}");
}

TEST_F(WizardTest, ButtonsUnderThePageAreaFollowThePageAndTheSelection) {
  // The demo clock (kind "tavimor") is selected.
  struct Case {
    int page;
    bool next, updates, save;
  };
  // Expected visibility per page while the demo app clock is selected. Continue and the updates
  // button show only on page 0 and Save only on page 2. A page change alone never shows Check
  // restart.
  const Case cases[] = {{0, true, true, false},
                        {1, false, false, false},
                        {2, false, false, true},
                        {3, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    ui().pages->setCurrentIndex(c.page);
    // Visibility is read through isHidden, which reflects the show and hide calls even though the
    // window itself is not shown.
    EXPECT_EQ(!ui().next->isHidden(), c.next);
    EXPECT_EQ(!ui().updates->isHidden(), c.updates);
    EXPECT_EQ(!ui().save->isHidden(), c.save);
    EXPECT_TRUE(ui().finish->isHidden());
  }
  // The install page poll may show "Check restart"; leaving the page hides it again.
  ui().pages->setCurrentIndex(1);
  // Showing the button by hand stands in for the install page's poll; the page change must hide it
  // again.
  ui().finish->show();
  ui().pages->setCurrentIndex(2);
  EXPECT_TRUE(ui().finish->isHidden());
  ui().pages->setCurrentIndex(0);

  // A stock clock or no clock: no updates button.
  deliver("search", std::vector{clock("192.168.1.20", "manufacturer", "2.1.0")});
  EXPECT_TRUE(wizard->selected().has_value());
  EXPECT_FALSE(ui().next->isHidden());
  EXPECT_TRUE(ui().next->isEnabled());
  EXPECT_TRUE(ui().updates->isHidden());
  // Row -1 clears the selection: Continue stays visible but is turned off.
  ui().clocks->setCurrentRow(-1);
  EXPECT_FALSE(wizard->selected().has_value());
  EXPECT_TRUE(ui().updates->isHidden());
  EXPECT_FALSE(ui().next->isEnabled());
}

TEST_F(WizardTest, DemoScanListsAndSelectsTheDemoClock) {
  ASSERT_EQ(wizard->found().size(), 1u);
  // The demo scan always returns this one fixed app clock.
  EXPECT_EQ(wizard->found()[0], (ClockRecord{.ip = "192.168.1.42",
                                             .port = 8080,
                                             .kind = "tavimor",
                                             .name = "Tavimor TC002",
                                             .version = "0.3.0",
                                             .is_protected = false}));
  EXPECT_EQ(lines(), std::vector<QString>{"Tavimor TC002  ·  192.168.1.42  ·  0.3.0"});
  EXPECT_EQ(wizard->selected(), wizard->found()[0]);
  EXPECT_TRUE(ui().next->isEnabled());
  EXPECT_TRUE(ui().updates->isEnabled());
  EXPECT_FALSE(ui().updates->isHidden());
  EXPECT_TRUE(ui().progress->isHidden());
  // In demo mode the update dialog does not open; continuing with an app clock opens Owlet.
  ui().updates->click();
  // No modal box appeared, so the click returned at once.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  ui().next->click();
  // Continuing with an app clock skips the install page and goes straight to page 2.
  EXPECT_EQ(ui().pages->currentIndex(), 2);
  EXPECT_EQ(status(), "Owlet einrichten oder die bestehende Verbindung prüfen.");
}

TEST_F(WizardTest, ListShowsEachClockOnOneLineAndSelectsOnlyASingleOne) {
  // With three clocks the search selects none. The third version looks like markup and must appear
  // in the list as written.
  deliver("search", std::vector{clock("192.168.1.20", "manufacturer", "2.1.0"),
                                clock("192.168.1.31", "tavimor", ""),
                                clock("192.168.1.32", "tavimor", "<b>1.0</b> &amp;")});
  // Each line joins name, address and version with spaced dots, so an empty version leaves a
  // trailing separator.
  EXPECT_EQ(lines(), (std::vector<QString>{"Ulanzi TC002  ·  192.168.1.20  ·  2.1.0",
                                           "Tavimor TC002  ·  192.168.1.31  ·  ",
                                           "Tavimor TC002  ·  192.168.1.32  ·  <b>1.0</b> &amp;"}));
  EXPECT_FALSE(wizard->selected().has_value());
  EXPECT_FALSE(ui().next->isEnabled());
  EXPECT_EQ(status(), "3 Uhr(en) gefunden. Wähle deine Uhr aus.");
  ui().clocks->setCurrentRow(2);
  EXPECT_EQ(wizard->selected()->ip, "192.168.1.32");
  EXPECT_TRUE(ui().next->isEnabled());

  // A manual check replaces the whole list; one that finds nothing empties it.
  deliver("manual", std::optional(clock("192.168.1.50", "manufacturer", "2.0.0")));
  // A found clock from a manual check becomes the whole list and is selected.
  EXPECT_EQ(lines(), std::vector<QString>{"Ulanzi TC002  ·  192.168.1.50  ·  2.0.0"});
  EXPECT_EQ(wizard->selected()->ip, "192.168.1.50");
  // An empty optional from a manual check means no clock answered, so the list and the selection
  // are cleared.
  deliver("manual", std::optional<ClockRecord>());
  EXPECT_TRUE(lines().empty());
  EXPECT_FALSE(wizard->selected().has_value());
  EXPECT_FALSE(ui().next->isEnabled());
  EXPECT_EQ(status(), "Keine Uhr gefunden. Prüfe WLAN, Gastnetz und die lokale Netzwerkfreigabe.");
}

TEST_F(WizardTest, ErrorRecordsShowTheirFixedTextAndKeepTheList) {
  struct Case {
    const char* error;
    const char* de;
    const char* en;
  };
  // Each error code maps to one fixed text per language; clock_unreachable and operation_failed
  // share the same text.
  const Case cases[] = {
      {"web_password_required", "Bitte das Web-Passwort der Uhr eingeben.",
       "Enter the clock’s web password."},
      {"invalid_email", "Bitte die Owlet-E-Mail prüfen.", "Check the Owlet email address."},
      {"invalid_password", "Bitte das Owlet-Passwort eingeben.", "Enter your Owlet password."},
      {"clock_unreachable", "Das hat nicht geklappt. Prüfe Verbindung und Eingaben.",
       "That did not work. Check the connection and your entries."},
      {"operation_failed", "Das hat nicht geklappt. Prüfe Verbindung und Eingaben.",
       "That did not work. Check the connection and your entries."},
  };
  // Both languages are checked because the status text is chosen when the result is delivered, in
  // the language current at that moment.
  for (int language = 0; language < 2; ++language) {
    ui().languages->setCurrentIndex(language);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.error);
      deliver("search", JobError{c.error});
      EXPECT_EQ(status(), QString::fromUtf8(language == 0 ? c.de : c.en));
    }
  }
  // Error results leave the earlier list and found() untouched.
  EXPECT_EQ(lines(), std::vector<QString>{"Tavimor TC002  ·  192.168.1.42  ·  0.3.0"});
  EXPECT_EQ(wizard->found().size(), 1u);
}

TEST_F(WizardTest, JobDisablesTheControlsAndDropsRequestsUntilItsResult) {
  QSignalSpy results(&wizard->events(), &Events::result);
  // Clicking Search again starts a demo job that marks the worker busy at once, so the checks
  // before wait_until see the busy state.
  ui().scan->click();
  // The demo job's result is at best queued: nothing has been delivered yet.
  EXPECT_TRUE(wizard->worker_busy());
  EXPECT_FALSE(ui().progress->isHidden());
  // A maximum of 0 puts the bar into its busy, indeterminate mode until progress arrives.
  EXPECT_EQ(ui().progress->maximum(), 0);
  for (QPushButton* control : {ui().scan, ui().manual, ui().next, ui().updates, ui().save,
                               ui().check, ui().choose, ui().later}) {
    EXPECT_FALSE(control->isEnabled());
  }
  // Requests made while busy are dropped: the status still shows the scan, and only one result
  // arrives in the end.
  ui().scan->click();
  ui().ip->setText("192.168.1.20");
  ui().manual->click();
  EXPECT_EQ(status(), "Suche Uhren im Heimnetz …");

  ASSERT_TRUE(test::wait_until([&] { return !wizard->worker_busy(); }, 5000));
  // The short wait gives any second result time to arrive before the count is taken.
  QTest::qWait(100);
  EXPECT_EQ(results.size(), 1);
  EXPECT_TRUE(ui().progress->isHidden());
  for (QPushButton* control : {ui().scan, ui().manual, ui().next, ui().updates, ui().save,
                               ui().check, ui().choose, ui().later}) {
    EXPECT_TRUE(control->isEnabled());
  }
}

TEST_F(WizardTest, ScanProgressTurnsTheBarDeterminate) {
  // A progress step sets the bar's range to the total and its value to done, and writes the count
  // line in the current language.
  progress(3, 14, 1);
  EXPECT_EQ(ui().progress->minimum(), 0);
  EXPECT_EQ(ui().progress->maximum(), 14);
  EXPECT_EQ(ui().progress->value(), 3);
  EXPECT_EQ(status(), "Prüfe Heimnetz: 3/14 Adressen · 1 Uhr(en) gefunden.");
  ui().languages->setCurrentIndex(1);
  progress(1024, 1024, 12);
  EXPECT_EQ(status(), "Checking home network: 1024/1024 addresses · 12 clock(s) found.");
  progress(0, 0, 0);
  // A total of 0 gives a maximum of 1, not 0, so the bar does not fall back into busy mode.
  EXPECT_EQ(ui().progress->maximum(), 1);
}

TEST_F(WizardTest, RejectedTypedAddressStartsNoJob) {
  // A public address, a foreign port, user info, https, an incomplete address and empty input are
  // each refused before any job starts, all with the same status text.
  for (const char* typed : {"8.8.8.8", "http://192.168.1.20:9000/", "http://user@192.168.1.20/",
                            "https://192.168.1.20/", "192.168.1", ""}) {
    SCOPED_TRACE(typed);
    ui().ip->setText(typed);
    ui().manual->click();
    EXPECT_FALSE(wizard->worker_busy());
    EXPECT_EQ(status(), "Bitte eine gültige lokale IP-Adresse eingeben.");
  }
}

TEST_F(WizardTest, ClosingCancelsTheScanAndClearsThePasswords) {
  ui().password->setText("secret");
  ui().web_password->setText("web");
  ui().email->setText("owner@example.org");
  // cancel() is the flag that running jobs check, and it is not set until the window closes.
  EXPECT_FALSE(wizard->cancel().is_set());
  EXPECT_TRUE(wizard->close());
  EXPECT_TRUE(wizard->cancel().is_set());
  // Closing the window empties both password fields.
  EXPECT_EQ(ui().password->text(), "");
  EXPECT_EQ(ui().web_password->text(), "");
}

// open_window runs the application's event loop and returns its exit code, which is 0 when the
// demo window is closed.
TEST(WindowStart, DemoOpensWithoutAPayloadAndTheLoopEndsWhenTheWindowCloses) {
  test::gui_application();
  bool closed = false;
  // Runs once the loop is going. If no visible wizard was found and closed, it ends the loop with
  // 99, so the test fails instead of hanging.
  QTimer::singleShot(300, [&] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* wizard = qobject_cast<Wizard*>(window);
      if (wizard == nullptr || !wizard->isVisible()) continue;
      EXPECT_TRUE(wizard->demo());
      EXPECT_EQ(wizard->ui().footer->text(), "TC002 · Desktop 1.0.0 · DEMO");
      closed = wizard->close();
    }
    if (!closed) QApplication::exit(99);
  });
  // The root holds no payload at all; demo mode never looks at it.
  EXPECT_EQ(open_window("/nonexistent/payload", std::nullopt, true), 0);
  // closed is true only if the timer found the demo window and close() accepted it.
  EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace tavimor::desktop

// The search page against fake clocks. The scans run in the lab's small computer namespace
// (10.77.0.1/28), where a whole scan ends in seconds: the test process's main thread joins it for
// the test, so the window's workers, started from that thread, scan there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "desktop/gui_application.h"
#include "desktop/window_start.h"
#include "desktop/wizard.h"
#include "support/fake_clock.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace tavimor::desktop {
namespace {

using test::FakeClock;

// Moves the calling thread into a network namespace and back again at the end.
class NetworkNamespace {
 public:
  explicit NetworkNamespace(const std::string& name) : home_(open("/proc/self/ns/net", O_RDONLY)) {
    int target = open(("/run/netns/" + name).c_str(), O_RDONLY);
    if (home_ < 0 || target < 0 || setns(target, CLONE_NEWNET) != 0) {
      throw std::runtime_error("cannot join the network namespace " + name);
    }
    close(target);
  }
  ~NetworkNamespace() {
    setns(home_, CLONE_NEWNET);
    close(home_);
  }
  NetworkNamespace(const NetworkNamespace&) = delete;
  NetworkNamespace& operator=(const NetworkNamespace&) = delete;

 private:
  int home_;
};

std::string small_namespace() {
  const char* prefix = std::getenv("TAVIMOR_LAB_PREFIX");
  return std::string(prefix && *prefix ? prefix : "tavimor") + "-small";
}

class WizardSearch : public ::testing::Test {
 protected:
  void SetUp() override { test::gui_application(); }

  // A wizard over the development payload; its first scan starts by itself.
  void open() {
    wizard = std::make_unique<Wizard>(test::bin_dir() + "/payload", workspace.path());
    results = std::make_unique<QSignalSpy>(&wizard->events(), &Events::result);
  }
  // Waits for the next job result.
  void settle(int timeout_ms = 20000) {
    ASSERT_TRUE(test::wait_until([&] { return !wizard->worker_busy(); }, timeout_ms));
  }
  std::vector<QString> lines() const {
    std::vector<QString> lines;
    for (int row = 0; row < ui().clocks->count(); ++row) {
      lines.push_back(ui().clocks->item(row)->text());
    }
    return lines;
  }
  const Wizard::Widgets& ui() const { return wizard->ui(); }
  QString status() const { return ui().status->text(); }

  NetworkNamespace lab{small_namespace()};
  test::TempDir workspace;
  std::unique_ptr<Wizard> wizard;
  std::unique_ptr<QSignalSpy> results;
};

TEST_F(WizardSearch, FirstScanStartsItselfReportsProgressAndSelectsTheOnlyClock) {
  FakeClock app(FakeClock::app("10.77.0.3", "1.4.0"));
  open();
  EXPECT_EQ(ui().footer->text(), "TC002 · Desktop 1.0.0");
  QSignalSpy progress(&wizard->events(), &Events::search_progress);
  ASSERT_TRUE(test::wait_until([&] { return wizard->worker_busy(); }, 2000));
  EXPECT_EQ(status(), "Suche Uhren im Heimnetz …");

  // Watch the status line and the bar while the scan runs.
  QRegularExpression line(
      "^Prüfe Heimnetz: (\\d+)/(\\d+) Adressen · (\\d+) Uhr\\(en\\) gefunden\\.$");
  int progress_lines = 0;
  bool determinate = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!wizard->worker_busy()) return;
    QRegularExpressionMatch match = line.match(status());
    if (!match.hasMatch()) return;
    ++progress_lines;
    EXPECT_FALSE(match.captured(1).startsWith('0') && match.captured(1) != "0");
    EXPECT_EQ(match.captured(2), "13");
    determinate = determinate || ui().progress->maximum() == 13;
  });
  watch.start(5);
  // A click on "Search again" while the scan runs changes nothing.
  ui().scan->click();
  ui().ip->setText("10.77.0.3");
  ui().manual->click();
  settle();
  watch.stop();

  EXPECT_GT(progress_lines, 0);
  EXPECT_TRUE(determinate);
  ASSERT_FALSE(progress.isEmpty());
  EXPECT_EQ(progress.last().at(0).toInt(), 13);
  EXPECT_EQ(progress.last().at(1).toInt(), 13);
  EXPECT_EQ(progress.last().at(2).toInt(), 1);
  EXPECT_EQ(lines(), std::vector<QString>{"Tavimor TC002  ·  10.77.0.3  ·  1.4.0"});
  ASSERT_TRUE(wizard->selected().has_value());
  EXPECT_EQ(wizard->selected()->ip, "10.77.0.3");
  EXPECT_TRUE(ui().next->isEnabled());
  EXPECT_FALSE(ui().updates->isHidden());
  EXPECT_EQ(status(), "1 Uhr(en) gefunden. Wähle deine Uhr aus.");
  QTest::qWait(200);
  EXPECT_EQ(results->size(), 1);
}

TEST_F(WizardSearch, TwoClocksSelectNoneAndAManualCheckReplacesTheList) {
  FakeClock stock(FakeClock::stock("10.77.0.2", "2.1.0"));
  FakeClock app(FakeClock::app("10.77.0.4", "1.4.0"));
  Json broken = FakeClock::app("10.77.0.5");
  broken["raw"] = {{"8080", "nonhttp"}};
  FakeClock garbled(broken);
  open();
  ASSERT_TRUE(test::wait_until([&] { return wizard->worker_busy(); }, 2000));
  settle();
  EXPECT_EQ(lines(), (std::vector<QString>{"Ulanzi TC002  ·  10.77.0.2  ·  2.1.0",
                                           "Tavimor TC002  ·  10.77.0.4  ·  1.4.0"}));
  EXPECT_FALSE(wizard->selected().has_value());
  EXPECT_FALSE(ui().next->isEnabled());
  EXPECT_EQ(status(), "2 Uhr(en) gefunden. Wähle deine Uhr aus.");
  ui().clocks->setCurrentRow(0);
  EXPECT_TRUE(ui().next->isEnabled());
  EXPECT_TRUE(ui().updates->isHidden());

  // The clock's pasted web address is accepted and replaces the list with that one clock.
  ui().ip->setText("http://10.77.0.4:8080/");
  ui().manual->click();
  EXPECT_TRUE(wizard->worker_busy());
  settle();
  EXPECT_EQ(lines(), std::vector<QString>{"Tavimor TC002  ·  10.77.0.4  ·  1.4.0"});
  EXPECT_EQ(wizard->selected()->ip, "10.77.0.4");

  // An address that answers with something other than HTTP fails the job: a fixed text, the
  // list stays, Continue stays off though the row is still highlighted.
  ui().ip->setText("10.77.0.5");
  ui().manual->click();
  settle();
  EXPECT_EQ(status(), "Das hat nicht geklappt. Prüfe Verbindung und Eingaben.");
  EXPECT_EQ(lines().size(), 1u);
  EXPECT_EQ(ui().clocks->currentRow(), 0);
  EXPECT_FALSE(ui().next->isEnabled());
  EXPECT_FALSE(ui().updates->isEnabled());

  // A silent address is no clock: the list empties.
  ui().ip->setText("10.77.0.9");
  ui().manual->click();
  settle();
  EXPECT_TRUE(lines().empty());
  EXPECT_FALSE(wizard->selected().has_value());
  EXPECT_EQ(status(), "Keine Uhr gefunden. Prüfe WLAN, Gastnetz und die lokale Netzwerkfreigabe.");
}

TEST_F(WizardSearch, WindowGoneDuringAScanLeavesTheJobNothingToTouch) {
  FakeClock app(FakeClock::app("10.77.0.3"));
  open();
  ASSERT_TRUE(test::wait_until([&] { return wizard->worker_busy(); }, 2000));
  QPointer<Events> carrier(&wizard->events());
  wizard.reset();
  // The scan finishes on its own and its result has nowhere to go; the carrier goes with it.
  EXPECT_TRUE(test::wait_until([&] { return carrier.isNull(); }, 20000));
}

TEST_F(WizardSearch, PayloadThatDoesNotVerifyShowsTheCriticalBoxAndEndsWithOne) {
  test::TempDir payload;
  std::ofstream(payload / "package.json") << "{}";
  QString text;
  bool parentless = false;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    text = box->text();
    parentless = box->parentWidget() == nullptr;
    icon = box->icon();
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(open_window(payload.path(), workspace.path(), false), 1);
  EXPECT_EQ(text,
            "The installer package could not be verified. Please download it again from "
            "tavimor.example.");
  EXPECT_TRUE(parentless);
  EXPECT_EQ(icon, QMessageBox::Critical);
  for (QWidget* window : QApplication::topLevelWidgets()) {
    EXPECT_EQ(qobject_cast<Wizard*>(window), nullptr);
  }
}

}  // namespace
}  // namespace tavimor::desktop

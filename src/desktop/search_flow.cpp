// The search page: scans, address checks, the clock list, and the one-job-at-a-time background
// work it shares with the Owlet account page.
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <algorithm>
#include <thread>

#include "common/errors.h"
#include "desktop/wizard.h"
#include "discovery/discover.h"
#include "discovery/identify.h"
#include "net/address.h"

namespace tavimor::desktop {

namespace {

// The timeout passed to identify when checking a typed address.
constexpr double MANUAL_TIMEOUT = 2.0;

// The single clock a demo scan reports; its kind is tavimor, so continuing with it goes straight
// to the Owlet page instead of the install page.
ClockRecord demo_clock() {
  return {.ip = "192.168.1.42",
          .port = 8080,
          .kind = "tavimor",
          .name = "Tavimor TC002",
          .version = "0.3.0",
          .is_protected = false};
}

QString clock_line(const ClockRecord& clock) {
  return QString::fromStdString(clock.name + "  ·  " + clock.ip + "  ·  " + clock.version);
}

}  // namespace

// While a job runs, a new job is dropped silently; worker_busy_ stays true until result runs. The
// bar starts indeterminate (range 0 to 0) until progress reports arrive.
void Wizard::background(const QString& kind, std::function<JobValue()> job) {
  if (worker_busy_) return;
  worker_busy_ = true;
  ui_.progress->setRange(0, 0);
  ui_.progress->show();
  set_job_controls(false);
  // The worker holds its own reference to the carrier and touches nothing of the window.
  std::thread([events = events_, kind, job = std::move(job)] {
    JobValue value;
    try {
      // AccountError keeps its message as the error identifier; any other exception becomes
      // operation_failed, which error_text maps to the general text.
      value = job();
    } catch (const AccountError& error) {
      value = JobError{error.what()};
    } catch (...) {
      value = JobError{"operation_failed"};
    }
    // The window connects this signal queued, so result runs on the GUI thread and not on this
    // worker.
    emit events->result(kind, value);
  }).detach();
}

void Wizard::set_job_controls(bool enabled) {
  if (!enabled) {
    // Next and updates are disabled here as well, but turning them back on is left to
    // select_clock.
    for (QPushButton* control : {ui_.scan, ui_.manual, ui_.next, ui_.updates, ui_.save, ui_.check,
                                 ui_.choose, ui_.later}) {
      control->setEnabled(false);
    }
    return;
  }
  // Continue and updates follow the selection instead.
  for (QPushButton* control : {ui_.scan, ui_.manual, ui_.save, ui_.check, ui_.choose, ui_.later}) {
    control->setEnabled(true);
  }
}

// The busy flag is cleared first, so a failed job does not block the next one.
void Wizard::result(const QString& kind, const JobValue& value) {
  worker_busy_ = false;
  ui_.progress->hide();
  set_job_controls(true);
  if (const auto* error = std::get_if<JobError>(&value)) {
    set_status(t(error_text(error->error)));
    return;
  }
  if (kind == "search") {
    if (const auto* clocks = std::get_if<std::vector<ClockRecord>>(&value)) show_clocks(*clocks);
  } else if (kind == "manual") {
    if (const auto* clock = std::get_if<std::optional<ClockRecord>>(&value)) {
      // A manual check that found nothing arrives as an empty optional and is shown as an empty
      // list, which gives the no-clock message.
      show_clocks(*clock ? std::vector{**clock} : std::vector<ClockRecord>{});
    }
  }
}

void Wizard::show_clocks(std::vector<ClockRecord> clocks) {
  found_ = std::move(clocks);
  // Clearing a list with a current row reports row -1, which drops the selection.
  ui_.clocks->clear();
  for (const ClockRecord& clock : found_) ui_.clocks->addItem(clock_line(clock));
  // With exactly one clock it is selected at once; through currentRowChanged this enables
  // Continue.
  if (found_.size() == 1) ui_.clocks->setCurrentRow(0);
  // Example: three clocks show CLOCKS_FOUND with %1 replaced by 3.
  set_status(found_.empty() ? t(texts::NO_CLOCK)
                            : t(texts::CLOCKS_FOUND).arg(static_cast<qsizetype>(found_.size())));
}

void Wizard::search() {
  if (worker_busy_) return;
  // A fresh event per scan: a scan that was cancelled earlier keeps its own.
  cancel_ = std::make_shared<CancelEvent>();
  set_status(t(texts::SEARCHING));
  if (demo_) {
    background("search", [] { return JobValue(std::vector{demo_clock()}); });
    return;
  }
  // The job captures the cancel event and the carrier by value, never this, so a scan may outlive
  // the window.
  background("search", [cancel = cancel_, events = events_] {
    ScanOptions options{.cancel = cancel,
                        .report = [events](int done, int total, std::vector<ClockRecord> found) {
                          emit events->search_progress(done, total, static_cast<int>(found.size()));
                        }};
    return JobValue(discover(std::move(options)));
  });
}

void Wizard::search_progress(int done, int total, int found) {
  // max keeps the maximum at least 1, because a maximum of 0 would turn the bar back into a busy
  // indicator.
  ui_.progress->setRange(0, std::max(1, total));
  ui_.progress->setValue(done);
  set_status(t(texts::SCAN_PROGRESS).arg(done).arg(total).arg(found));
}

void Wizard::check_address() {
  std::string address;
  try {
    // clock_address throws on input it rejects; any exception counts as an invalid address, and no
    // job starts.
    address = clock_address(ui_.ip->text().toStdString());
  } catch (const std::exception&) {
    set_status(t(texts::INVALID_ADDRESS));
    return;
  }
  background("manual", [address] { return JobValue(identify(address, MANUAL_TIMEOUT)); });
}

void Wizard::select_clock(int row) {
  selected_.reset();
  // Row -1 from a cleared list, or a row beyond found_, leaves nothing selected.
  if (row >= 0 && row < static_cast<int>(found_.size())) selected_ = found_[row];
  // While a job runs, a selection does not enable the buttons.
  const bool usable = selected_.has_value() && !worker_busy_;
  ui_.next->setEnabled(usable);
  ui_.updates->setEnabled(usable);
  // Re-runs navigation so the updates button follows the new selection's kind.
  navigation(ui_.pages->currentIndex());
}

void Wizard::continue_clock() {
  if (!selected_ || worker_busy_) return;
  // A clock that already runs tavimor skips the install page.
  if (selected_->kind == "tavimor") {
    open_account();
    return;
  }
  ui_.pages->setCurrentIndex(1);
  prepare_clock();
}

void Wizard::open_updates() {
  if (!selected_ || worker_busy_ || demo_) return;
  // The update dialog is not part of this build yet; until it is, nothing opens.
}

}  // namespace tavimor::desktop

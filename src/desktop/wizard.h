// The main window: finds a clock, installs the app on it and connects it to Owlet, in four pages
// (search, install, Owlet account, done) and two languages.
#pragma once

#include <QMainWindow>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/cancel_event.h"
#include "controller/desktop_installer.h"
#include "desktop/events.h"
#include "desktop/texts.h"
#include "discovery/clock_record.h"

class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class QWidget;

namespace tavimor::desktop {

class Wizard : public QMainWindow {
  Q_OBJECT

 public:
  // The widgets the flows use.
  struct Widgets {
    QComboBox* languages = nullptr;
    QLabel* head = nullptr;
    QLabel* intro = nullptr;
    QLabel* steps = nullptr;
    QStackedWidget* pages = nullptr;
    QLabel* status = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* footer = nullptr;
    // Page 0, search.
    QListWidget* clocks = nullptr;
    QPushButton* scan = nullptr;
    QLineEdit* ip = nullptr;
    QPushButton* manual = nullptr;
    QLabel* help = nullptr;
    QPushButton* next = nullptr;
    QPushButton* updates = nullptr;
    // Page 1, install.
    QLabel* install_note = nullptr;
    QWidget* requirements = nullptr;
    QCheckBox* power = nullptr;
    QLabel* install_hint = nullptr;
    QPushButton* install = nullptr;
    QWidget* restart_steps = nullptr;
    QPushButton* finish = nullptr;
    QPushButton* retry = nullptr;
    QPushButton* skip = nullptr;
    QPushButton* backups = nullptr;
    // Page 2, Owlet account.
    QLineEdit* email = nullptr;
    QLineEdit* password = nullptr;
    QComboBox* region = nullptr;
    QLineEdit* web_password = nullptr;
    QPushButton* save = nullptr;
    QComboBox* paired = nullptr;
    QPushButton* choose = nullptr;
    QPushButton* check = nullptr;
    QPushButton* later = nullptr;
    // Page 3, done.
    QLabel* done_text = nullptr;
  };

  // One entry of the text registry: a label, button or check box and its two texts.
  struct Registered {
    QWidget* widget;
    QString de;
    QString en;
  };

  // Unless demo, first creates the controller over root and work (the per-user workspace when
  // work is empty); when that fails (the payload does not verify) the failure propagates and no
  // page is built. The first scan starts 100 ms after the event loop runs.
  Wizard(const std::filesystem::path& root, const std::optional<std::filesystem::path>& work,
         bool demo = false);
  ~Wizard() override;

  // The text of the current language.
  QString t(const char* de, const char* en) const;
  QString t(const TextPair& text) const { return t(text.de, text.en); }

  const Widgets& ui() const { return ui_; }
  const std::vector<Registered>& registry() const { return widgets_; }
  const QString& lang() const { return lang_; }
  bool demo() const { return demo_; }
  bool worker_busy() const { return worker_busy_; }
  const std::optional<ClockRecord>& selected() const { return selected_; }
  const std::vector<ClockRecord>& found() const { return found_; }
  const CancelEvent& cancel() const { return *cancel_; }
  // The carrier whose signals bring job results and scan progress to this window.
  Events& events() const { return *events_; }

  // Re-sets every registered text, the window texts and the region chooser in the language the
  // chooser shows.
  void translate();
  // Shows or hides the buttons under the page area for page index.
  void navigation(int index);

  // Search page.
  void search();
  void check_address();
  void select_clock(int row);
  void continue_clock();
  void open_updates();

  // Install page, Owlet account page and done page.
  void prepare_clock();
  void start_install();
  void finish_install();
  void open_backups();
  void refresh();
  void open_account();
  void save_account();
  void choose_sock();
  void check_account();
  void complete(bool connected);
  void open_clock();
  void another_clock();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Runs job on a detached worker thread unless one runs; its value or error record comes back
  // through the result signal of events.
  void background(const QString& kind, std::function<JobValue()> job);
  void result(const QString& kind, const JobValue& value);
  void show_clocks(std::vector<ClockRecord> clocks);
  void search_progress(int done, int total, int found);
  void set_status(const QString& text);
  // Disables or enables the controls that must not start a second job.
  void set_job_controls(bool enabled);

  QVBoxLayout* page();
  QLabel* text(QBoxLayout* layout, const char* de, const char* en);
  QPushButton* button(QBoxLayout* layout, const char* de, const char* en,
                      std::function<void()> action, bool primary = false);
  void build_search();
  void build_install();
  void build_account();
  void build_done();

  bool demo_;
  QString lang_ = "de";
  std::optional<ClockRecord> selected_;
  std::vector<ClockRecord> found_;
  bool worker_busy_ = false;
  // Shared with running jobs, which may outlive the window.
  std::shared_ptr<CancelEvent> cancel_ = std::make_shared<CancelEvent>();
  std::shared_ptr<Events> events_;
  std::unique_ptr<DesktopInstaller> installer_;
  std::vector<Registered> widgets_;
  Widgets ui_;
  QTimer* timer_ = nullptr;
};

}  // namespace tavimor::desktop

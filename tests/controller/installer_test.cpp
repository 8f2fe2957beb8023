/*
 * Exercises the Installer phase machine with scripted action bodies in place of the real ones.
 * begin checks the action name, the current phase and the request body, then starts the body in
 * the background under the "working" phase. perform runs a body directly on the calling thread. A
 * body's report calls set the message and detail. On success the action's own next phase is
 * published; on failure the last known reported step becomes an error code such as
 * "TC002-DOWNLOAD", which is also written to last-error.json in the workspace. The fixture's reach
 * helper chains successful or failing actions to put the controller in any phase before a check.
 */
#include "controller/installer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/files.h"
#include "common/errors.h"
#include "controller_fixtures.h"
#include "tavimor/build_settings.h"

namespace tavimor {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::wait_idle;

// The exact confirmation phrases that begin requires for the tools and install actions.
const Json TOOLS = {{"confirm", settings::TOOLS_CONFIRMATION}};
const Json INSTALL = {{"confirm", settings::INSTALL_CONFIRMATION}};
const Json PREPARE = {{"ip", "192.168.1.20"}};
const Json EMPTY = Json::object();
// The refusal message begin gives for an action that the current phase does not allow, or while
// another action is running.
const char* const UNAVAILABLE = "Action unavailable in the current step";

// What the next action body does: report these steps, then succeed or fail.
struct Script {
  // Steps reported, in order, before the body succeeds or throws.
  std::vector<std::string> reports;
  bool fail = false;
  // The phase name the install body returns; the controller maps it to the published phase.
  std::string install_phase = "power_cycle";
};

// A script that reports the given steps and then throws.
Script fails(std::vector<std::string> reports = {}) {
  Script script;
  script.reports = std::move(reports);
  script.fail = true;
  return script;
}

Script ends_in(std::string phase) {
  Script script;
  script.install_phase = std::move(phase);
  return script;
}

Script reports(std::vector<std::string> steps) {
  Script script;
  script.reports = std::move(steps);
  return script;
}

class InstallerTest : public ::testing::Test {
 protected:
  InstallerTest() { reset(); }

  // A fresh controller whose action bodies follow script_.
  void reset() {
    // A new controller each time, so no phase, tools or prepared address carries over between
    // cases.
    installer_ = std::make_unique<Installer>(test::built_payload(), workspace());
    Installer::Actions actions;
    // Captures this and reads script_ when the body runs, not when reset runs, so act can choose a
    // script after the bodies are installed.
    auto run = [this](Installer& installer) {
      for (const std::string& step : script_.reports) installer.report(step, Json::object());
      // The text is checked later never to appear in the published detail.
      if (script_.fail) throw std::runtime_error("secret failure text");
    };
    actions.tools = [run](Installer& installer) {
      run(installer);
      return ToolSet{std::make_shared<NativeTransport>(), fs::path("packers")};
    };
    actions.prepare = [this, run](Installer& installer, const std::string& ip) {
      // Keeps the address handed to the body, so tests can see what begin passed on after
      // validation.
      prepared_ip_ = ip;
      run(installer);
    };
    actions.install = [this, run](Installer& installer) {
      run(installer);
      return script_.install_phase;
    };
    // finish takes the same single-argument form as run, so run can serve as the finish body
    // unchanged.
    actions.finish = run;
    installer_->replace_actions(actions);
  }

  fs::path workspace() const { return dir_ / "workspace"; }

  // Runs one action through begin and waits for its end.
  InstallerState act(const std::string& action, const Json& body, Script script = {}) {
    // The script must be in place before begin, because the body may start on another thread at
    // once.
    script_ = std::move(script);
    installer_->begin(action, body);
    return wait_idle(*installer_);
  }

  // Drives the controller from welcome into the named phase.
  void reach(const std::string& phase) {
    if (phase == "welcome") return;
    if (phase == "error") {
      // The only way into "error" from "welcome" is a failed tools action.
      act("tools", TOOLS, fails());
      return;
    }
    act("tools", TOOLS);
    if (phase == "tools_ready") return;
    act("prepare", PREPARE);
    if (phase == "prepared") return;
    if (phase == "recovery") {
      act("install", INSTALL, fails());
      return;
    }
    // Any target other than "complete" ends the install in "power_cycle", the phase in which
    // finish is allowed.
    act("install", INSTALL, ends_in(phase == "complete" ? "complete" : "power_cycle"));
  }

  // An empty message accepts any refusal: malformed addresses fail with a message naming the fault.
  void expect_refused(const std::string& action, const Json& body, const std::string& message) {
    // Captures the whole published state first, so a refusal can be shown to change nothing.
    const Json before = state_json(installer_->snapshot());
    try {
      installer_->begin(action, body);
      wait_idle(*installer_);
      // Reached only when begin accepted the action instead of throwing InvalidArgument.
      ADD_FAILURE() << action << " was accepted";
    } catch (const InvalidArgument& error) {
      if (!message.empty()) {
        EXPECT_EQ(error.what(), message) << action;
      }
    }
    EXPECT_EQ(state_json(installer_->snapshot()), before);
  }

  TempDir dir_;
  std::unique_ptr<Installer> installer_;
  Script script_;
  std::string prepared_ip_;
};

TEST_F(InstallerTest, BeginAcceptsEachActionOnlyInItsPhases) {
  struct Case {
    const char* phase;
    std::vector<std::string> accepted;
  };
  // "error" allows prepare as well as a retry of tools. "prepared" and "complete" allow a new
  // prepare, and "recovery" allows nothing.
  const Case cases[] = {
      {"welcome", {"tools"}},
      {"error", {"tools", "prepare"}},
      {"tools_ready", {"prepare"}},
      {"prepared", {"prepare", "install"}},
      {"power_cycle", {"finish"}},
      {"complete", {"prepare"}},
      {"recovery", {}},
  };
  // "update" and the empty name are not actions at all, so every phase must refuse them.
  const std::pair<std::string, Json> actions[] = {{"tools", TOOLS},     {"prepare", PREPARE},
                                                  {"install", INSTALL}, {"finish", EMPTY},
                                                  {"update", EMPTY},    {"", EMPTY}};
  for (const Case& c : cases) {
    for (const auto& [action, body] : actions) {
      SCOPED_TRACE(std::string(c.phase) + " / " + action);
      // Resets before each pair, because an accepted action moves the phase and would spoil the
      // next check.
      reset();
      reach(c.phase);
      ASSERT_EQ(installer_->snapshot().phase, c.phase);
      const bool allowed =
          std::find(c.accepted.begin(), c.accepted.end(), action) != c.accepted.end();
      if (!allowed) {
        expect_refused(action, body, UNAVAILABLE);
        continue;
      }
      // A blank script, so an accepted action succeeds and reaches its normal next phase.
      script_ = Script();
      installer_->begin(action, body);
      const std::map<std::string, std::string> success = {{"tools", "tools_ready"},
                                                          {"prepare", "prepared"},
                                                          {"install", "power_cycle"},
                                                          {"finish", "complete"}};
      EXPECT_EQ(wait_idle(*installer_).phase, success.at(action));
    }
  }
}

TEST_F(InstallerTest, BeginRefusesEverythingWhileAnActionRuns) {
  std::atomic<bool> release = false;
  Installer::Actions actions;
  // Blocks the tools body until release is set, so the action stays in progress while the refusals
  // are tried.
  actions.tools = [&](Installer&) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ToolSet{std::make_shared<NativeTransport>(), fs::path("packers")};
  };
  installer_->replace_actions(actions);
  installer_->begin("tools", TOOLS);
  const InstallerState working = installer_->snapshot();
  // While running, the phase is "working", busy is set, the message is the action's name and the
  // detail is empty.
  EXPECT_EQ(state_json(working), Json::parse(R"({"phase": "working", "busy": true,
      "version": "1.0.0", "message": "tools", "detail": {}, "ip": ""})"));
  for (const auto& [action, body] : {std::pair{"tools", TOOLS}, std::pair{"prepare", PREPARE},
                                     std::pair{"install", INSTALL}, std::pair{"finish", EMPTY}}) {
    expect_refused(action, body, UNAVAILABLE);
  }
  // Without this the body would spin forever and wait_idle would fail after its timeout.
  release = true;
  EXPECT_EQ(wait_idle(*installer_).phase, "tools_ready");
}

TEST_F(InstallerTest, ConfirmationPhrasesMustMatchExactly) {
  const std::string tools = settings::TOOLS_CONFIRMATION;
  const std::string install = settings::INSTALL_CONFIRMATION;
  // Each body is wrong in one way: missing, empty, not a string, a trailing space, the other
  // phrase, a changed first letter, or not an object. All must get the same message.
  for (const Json& body :
       {Json::object(), Json{{"confirm", ""}}, Json{{"confirm", 1}}, Json{{"confirm", tools + " "}},
        Json{{"confirm", install}},
        Json{{"confirm", std::string(1, static_cast<char>(tolower(tools[0]))) + tools.substr(1)}},
        Json::array()}) {
    expect_refused("tools", body, "Download confirmation required");
  }
  reach("prepared");
  std::string lower = install;
  for (char& c : lower) c = static_cast<char>(tolower(c));
  // The install phrase must match exactly, including letter case, and the tools phrase is not
  // accepted in its place.
  for (const Json& body : {Json::object(), Json{{"confirm", lower}}, Json{{"confirm", tools}}}) {
    expect_refused("install", body, "Installation confirmation required");
  }
}

TEST_F(InstallerTest, PrepareTakesOnlyAPrivateAddressInCanonicalForm) {
  reach("tools_ready");
  for (const Json& body : {Json{{"ip", "8.8.8.8"}}, Json{{"ip", "127.0.0.1"}},
                           Json{{"ip", "172.32.0.1"}}}) {
    SCOPED_TRACE(body.dump());
    expect_refused("prepare", body, "Use a private IPv4 address");
  }
  for (const Json& body :
       {Json::object(), Json{{"ip", ""}}, Json{{"ip", "192.168.1.020"}}, Json{{"ip", "192.168.1"}},
        Json{{"ip", " 10.0.0.1"}}, Json{{"ip", "10.0.0.1; reboot"}}, Json{{"ip", 167772161}}}) {
    SCOPED_TRACE(body.dump());
    expect_refused("prepare", body, "");
  }
  act("prepare", Json{{"ip", "172.31.255.254"}, {"other", "ignored"}});
  EXPECT_EQ(prepared_ip_, "172.31.255.254");
  EXPECT_EQ(installer_->snapshot().phase, "prepared");
}

TEST_F(InstallerTest, ConcurrentBeginsAcceptExactlyOne) {
  constexpr int THREADS = 8;
  for (int round = 0; round < 40; ++round) {
    reset();
    std::atomic<int> accepted = 0;
    // The latch releases all eight threads together, so their begin calls race against the same
    // idle controller.
    std::latch start(THREADS);
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i) {
      threads.emplace_back([&] {
        start.arrive_and_wait();
        try {
          installer_->begin("tools", TOOLS);
          ++accepted;
        } catch (const InvalidArgument&) {
        }
      });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(accepted, 1) << "round " << round;
    // Waits for the accepted action to end before the next round's reset replaces the controller.
    wait_idle(*installer_);
  }
}

TEST_F(InstallerTest, FailureRecordsTheLastReportedErrorStep) {
  struct Case {
    const char* from;
    const char* action;
    std::vector<std::string> reports;
    const char* phase;
    const char* message;
    const char* code;
  };
  // Reports that are not known step names, such as "not_a_step", fall back to the action name.
  // Install failures end in "recovery", and a failed finish stays in "power_cycle" with the
  // message "waiting_clock".
  const Case cases[] = {
      {"welcome", "tools", {}, "error", "error", "TC002-TOOLS"},
      {"welcome", "tools", {"download"}, "error", "error", "TC002-DOWNLOAD"},
      {"welcome",
       "tools",
       {"download", "extracting_tools"},
       "error",
       "error",
       "TC002-EXTRACTING_TOOLS"},
      {"tools_ready", "prepare", {}, "error", "error", "TC002-PREPARE"},
      {"tools_ready", "prepare", {"connecting", "checking"}, "error", "error", "TC002-CHECKING"},
      {"tools_ready",
       "prepare",
       {"backup", "preparing_image"},
       "error",
       "error",
       "TC002-PREPARING_IMAGE"},
      {"tools_ready", "prepare", {"not_a_step"}, "error", "error", "TC002-PREPARE"},
      {"prepared", "install", {}, "recovery", "recovery", "TC002-INSTALL"},
      {"prepared", "install", {"installing"}, "recovery", "recovery", "TC002-INSTALLING"},
      {"prepared", "install", {"installing_app"}, "recovery", "recovery", "TC002-INSTALLING_APP"},
      {"power_cycle", "finish", {}, "power_cycle", "waiting_clock", "TC002-FINISH"},
  };
  const std::map<std::string, Json> bodies = {
      {"tools", TOOLS}, {"prepare", PREPARE}, {"install", INSTALL}, {"finish", EMPTY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " after " + ::testing::PrintToString(c.reports));
    reset();
    reach(c.from);
    const InstallerState end = act(c.action, bodies.at(c.action), fails(c.reports));
    // The expected step is derived from the code: for example "TC002-EXTRACTING_TOOLS".substr(6)
    // gives "EXTRACTING_TOOLS", which lowercases to "extracting_tools".
    std::string step = std::string(c.code).substr(6);
    for (char& ch : step) ch = static_cast<char>(tolower(ch));
    EXPECT_EQ(end.phase, c.phase);
    EXPECT_EQ(end.message, c.message);
    EXPECT_EQ(end.detail, (Json{{"code", c.code}, {"step", step}}));
    EXPECT_FALSE(end.busy);
    // The exception text thrown by the body must never leak into the published detail.
    EXPECT_EQ(installer_->snapshot().detail.dump().find("secret"), std::string::npos);
  }
}

TEST_F(InstallerTest, LastErrorFileHoldsCodeStepAndTimeOnly) {
  const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  act("tools", TOOLS, fails({"download"}));
  const auto after = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  const std::string text = test::read_file(workspace() / "last-error.json");
  const std::string head =
      "{\n  \"code\": \"TC002-DOWNLOAD\",\n  \"step\": \"download\",\n  \"time\": ";
  // The file uses the indented report form, with code, step and time in that order.
  ASSERT_EQ(text.substr(0, head.size()), head);
  ASSERT_EQ(text.substr(text.size() - 3), "\n}\n");
  // The time is whole seconds since the epoch, bounded by clock readings taken before and after
  // the action.
  const long long time = std::stoll(text.substr(head.size()));
  EXPECT_GE(time, before);
  EXPECT_LE(time, after);
  EXPECT_EQ(text, head + std::to_string(time) + "\n}\n");
  // Only the owner may read, write or enter the workspace folder.
  EXPECT_EQ(fs::status(workspace()).permissions(), fs::perms::owner_all);
}

TEST_F(InstallerTest, UnwritableWorkspaceLosesOnlyTheFile) {
  // A regular file sits where the workspace folder would go, so last-error.json cannot be written.
  write_text_file(dir_ / "blocked", "a file where the workspace folder should be");
  installer_ = std::make_unique<Installer>(test::built_payload(), dir_ / "blocked");
  Installer::Actions actions;
  actions.tools = [](Installer&) -> ToolSet { throw std::runtime_error("no tools"); };
  installer_->replace_actions(actions);
  installer_->begin("tools", TOOLS);
  const InstallerState end = wait_idle(*installer_);
  EXPECT_EQ(end.phase, "error");
  EXPECT_EQ(end.detail, (Json{{"code", "TC002-TOOLS"}, {"step", "tools"}}));
  // The failure is still published in the state, and the blocking file is left in place.
  EXPECT_TRUE(fs::is_regular_file(dir_ / "blocked"));
}

TEST_F(InstallerTest, RecoveryHasNoWayOutAndAFailedRestartCheckMayBeRepeated) {
  reach("recovery");
  for (const auto& [action, body] : {std::pair{"tools", TOOLS}, std::pair{"prepare", PREPARE},
                                     std::pair{"install", INSTALL}, std::pair{"finish", EMPTY}}) {
    expect_refused(action, body, UNAVAILABLE);
  }
  // Starts a fresh controller, because recovery cannot be left by any action.
  reset();
  reach("power_cycle");
  // A failed finish keeps the "power_cycle" phase, so finish can be tried again and then succeed.
  EXPECT_EQ(act("finish", EMPTY, fails()).message, "waiting_clock");
  EXPECT_EQ(act("finish", EMPTY).phase, "complete");
}

TEST_F(InstallerTest, SuccessfulActionsPublishTheirPhaseWithAnEmptyDetail) {
  // A step reported during a successful action is replaced by the new phase as the message, with
  // an empty detail.
  EXPECT_EQ(state_json(act("tools", TOOLS, reports({"download"}))),
            Json::parse(R"({"phase": "tools_ready", "busy": false, "version": "1.0.0",
                "message": "tools_ready", "detail": {}, "ip": ""})"));
  EXPECT_TRUE(installer_->tools().has_value());
  EXPECT_EQ(act("prepare", PREPARE).message, "prepared");
  EXPECT_EQ(act("install", INSTALL, ends_in("complete")).phase, "complete");
  reset();
  reach("prepared");
  // An install body that names no known phase is a failure, not a success.
  EXPECT_EQ(act("install", INSTALL, ends_in("welcome")).phase, "recovery");
}

TEST_F(InstallerTest, ReportStoresStepAndDetailAndKeepsThePhase) {
  // Called outside any action: the message and detail change, but the phase stays "welcome".
  installer_->report("download", Json{{"megabytes", 11}});
  InstallerState state = installer_->snapshot();
  EXPECT_EQ(state.phase, "welcome");
  EXPECT_EQ(state.message, "download");
  EXPECT_EQ(state.detail, (Json{{"megabytes", 11}}));
  installer_->report("extracting_tools");
  // report without a detail argument stores an empty object.
  EXPECT_EQ(installer_->snapshot().detail, Json::object());
  installer_->set_prepared_clock("10.0.0.7", true);
  // set_prepared_clock adds a "permanent" field to the state's JSON form.
  EXPECT_EQ(state_json(installer_->snapshot())["permanent"], true);
}

TEST_F(InstallerTest, DirectPerformRecordsTheActionWhenNothingWasReported) {
  script_ = fails();
  // With no step reported, the action name supplies the code and the step.
  installer_->perform("tools", TOOLS);
  EXPECT_EQ(installer_->snapshot().detail, (Json{{"code", "TC002-TOOLS"}, {"step", "tools"}}));
  reset();
  reach("tools_ready");
  script_ = fails();
  installer_->perform("prepare", PREPARE);
  EXPECT_EQ(installer_->snapshot().detail, (Json{{"code", "TC002-PREPARE"}, {"step", "prepare"}}));
}

}  // namespace
}  // namespace tavimor

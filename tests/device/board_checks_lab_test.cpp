// Board identification and safety checks against fake clocks, through our own transport and
// through the real adb program standing in for the manufacturer's debug-bridge program.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/files.h"
#include "common/errors.h"
#include "device/board_checks.h"
#include "device/device_error.h"
#include "support/fake_clock.h"
#include "support/files.h"
#include "support/process.h"
#include "support/real_adb.h"

namespace tavimor {
namespace {

namespace fs = std::filesystem;
using test::FakeClock;

using test::read_file;

// Reads the upgrade-library fixture that the upgrader cases plant on the clock and then expect
// back as the copied file. Each call reads the file again.
std::string lab_upgrader() { return read_file(test::bin_dir() + "/../fixtures/libzkupgrade.so"); }

// What connect ends with: "" on success, else the failure's message.
template <typename Connect>
std::string outcome(Connect connect) {
  // Any std::exception is reduced to its message, so the cases compare only the text and not the
  // exception type. An empty string stands for success.
  try {
    connect();
    return "";
  } catch (const std::exception& failure) {
    return failure.what();
  }
}

// The config with the change merged in; unlike a JSON merge patch, a null stays as a value.
Json with(Json config, const Json& change) {
  // Two objects merge key by key, and any other value replaces the old one. For example,
  // {"properties":{"a":1,"b":2}} with {"properties":{"b":3}} gives {"a":1,"b":3}. A missing key
  // reads as null through value(), so it is simply set. A null in the change is stored as that
  // key's value and does not delete the key.
  for (const auto& [key, value] : change.items()) {
    config[key] = value.is_object() && config.value(key, Json()).is_object()
                      ? with(config[key], value)
                      : value;
  }
  return config;
}

struct BoardCase {
  const char* name;
  Json change;  // merged into a genuine stock clock's config
  // This is the expected outcome through NativeTransport, and "" means connect returns normally.
  std::string native;
  std::optional<std::string> program;  // what the program-path form ends with; none: not run
};

// The static list is built once and shared by both connect tests. The authenticating-daemon case
// leaves program empty, so only the native test runs it.
const std::vector<BoardCase>& board_cases() {
  static const std::vector<BoardCase> cases = {
      {"genuine stock clock", Json::object(), "", ""},
      {"property with a trailing line end",
       {{"properties", {{"ro.hardware", "sstarsoc(flatteneddevicetree)\r\n"}}}},
       "",
       ""},
      {"board property off",
       {{"properties", {{"ro.product.board", "swaio2"}}}},
       "Unrecognized TC002 board",
       "Unrecognized TC002 board"},
      {"first failing check wins",
       {{"properties", {{"ro.product.model", "Other"}}}, {"files", {{"/proc/mtd", ""}}}},
       "Unrecognized TC002 board",
       "Unrecognized TC002 board"},
      {"missing device node",
       {{"files", {{"/dev/input/event68", nullptr}}}},
       "Clock command failed",
       "Clock command failed"},
      {"other partition table",
       {{"files", {{"/proc/mtd", "mtd3: 00400000 00010000 \"res\"\n"}}}},
       "Unsupported resource partition",
       "Unsupported resource partition"},
      {"other manufacturer page",
       {{"files", {{"/res/ui/web/uclockInfo.html", "<title>Other Clock</title>"}}}},
       "Unrecognized manufacturer application",
       "Unrecognized manufacturer application"},
      {"daemon demanding authentication",
       {{"adb", {{"auth", true}}}},
       "Clock connection unavailable",
       std::nullopt},  // adb itself waits 10 s for a key
  };
  return cases;
}

TEST(BoardChecksLab, ConnectPassesAGenuineClockAndStopsAtTheFirstFault) {
  // Each case gets its own address from .40 upward. The eight cases use .40 to .47, so .97 below
  // has no clock and must fail at connection.
  int host = 40;
  // Each FakeClock and transport lives for one iteration only, so no case sees an earlier clock.
  for (const BoardCase& board : board_cases()) {
    FakeClock clock(with(FakeClock::debug("192.168.77." + std::to_string(host++)), board.change));
    NativeTransport transport;
    EXPECT_EQ(outcome([&] { connect(clock.ip(), transport); }), board.native) << board.name;
  }
  NativeTransport transport;
  EXPECT_EQ(outcome([&] { connect("192.168.77.97", transport); }), "Clock connection unavailable");
}

TEST(BoardChecksLab, ProgramPathFormPassesAndFailsTheSameWay) {
  test::RealAdb adb;
  test::TempDir work;
  // This test starts at .60, a different range from the native test's addresses.
  int host = 60;
  for (const BoardCase& board : board_cases()) {
    // The case with no program outcome is skipped.
    if (!board.program) continue;
    FakeClock clock(with(FakeClock::debug("192.168.77." + std::to_string(host++)), board.change));
    EXPECT_EQ(outcome([&] { connect(clock.ip(), test::RealAdb::program(), work.path()); }),
              *board.program)
        << board.name;
  }
  // adb's connect exits with 0 even when nothing listens; the first property read then fails.
  EXPECT_EQ(outcome([&] { connect("192.168.77.97", test::RealAdb::program(), work.path()); }),
            "Clock command failed");
}

TEST(BoardChecksLab, FailingConnectRunOfTheProgramEndsConnectBeforeAnyPropertyIsRead) {
  test::TempDir work;
  fs::path program = work / "bridge";
  // The script appends its arguments to "bridge.log" beside itself. It exits 1 only when the first
  // argument is connect and exits 0 otherwise.
  write_text_file(program,
                  "#!/bin/sh\necho \"$*\" >> \"$0.log\"\n[ \"$1\" = connect ] && exit 1\nexit 0\n");
  // owner_all gives execute permission, which the program path needs in order to be run.
  fs::permissions(program, fs::perms::owner_all);
  EXPECT_EQ(outcome([&] { connect("192.168.77.99", program, work.path()); }),
            "Clock connection unavailable");
  // The log holds a single line, so connect invoked the program exactly once. That line shows the
  // address with :5555 appended, and shows no property read followed the failure.
  EXPECT_EQ(read_file(work / "bridge.log"), "connect 192.168.77.99:5555\n");
}

TEST(BoardChecksLab, ShellLearnsTheExitStatusInBothForms) {
  FakeClock clock(
      with(FakeClock::debug("192.168.77.80"), {{"files", {{"/tmp/plain.txt", "no line end"}}}}));
  test::RealAdb adb;
  test::TempDir work;
  NativeTransport transport(work.path());
  // The same assertions run against a device from each form, and SCOPED_TRACE labels any failure
  // with that device's adb().
  for (const std::shared_ptr<Device>& device :
       {connect(clock.ip(), transport),
        connect(clock.ip(), test::RealAdb::program(), work.path())}) {
    SCOPED_TRACE(device->adb());
    // Passing false returns the nonzero status instead of throwing. The default form throws
    // DeviceError for the same command.
    CommandResult missing = device->shell("test -e /dev/missing", false);
    EXPECT_EQ(missing.returncode, 1);
    EXPECT_EQ(missing.stdout, "");
    EXPECT_THROW(device->shell("test -e /dev/missing"), DeviceError);
    EXPECT_EQ(device->shell("cat /tmp/plain.txt").stdout, "no line end");
    // 127 is the shell's status for a command that is not found.
    EXPECT_EQ(device->shell("unknown-command", false).returncode, 127);
    EXPECT_EQ(device->active_config(), std::nullopt);
  }
}

struct SafetyCase {
  const char* name;
  // With no value, no EasyUI.cfg entry is added to the clock.
  std::optional<std::string> config;  // /tmp/EasyUI.cfg
  Json app;                           // the app's HTTP side; null: no app answers at all
  std::string outcome;
};

// SLOT_B carries an extra "x" key, and the slot b case still passes, so extra keys do not stop a
// slot from being recognised.
const std::string SLOT_A =
    R"({"startupLibPath": "/data/tavimor-app/a/lib/libzkgui.so", "resPath": "/data/tavimor-app/a/ui/"})";
const std::string SLOT_B =
    R"({"startupLibPath": "/data/tavimor-app/b/lib/libzkgui.so", "resPath": "/data/tavimor-app/b/ui/", "x": 1})";

TEST(BoardChecksLab, ActiveSafeLetsOnlyAnInterruptibleAppGo) {
  const Json live = {{"mode", "live"}, {"version", "1.4.0"}};
  const std::string wait = "Wait until Tavimor has no critical alarm";
  // Each case changes one field of live through with(). A critical of 0 passes, while true, "yes"
  // or a non-object alarm all block.
  std::vector<SafetyCase> cases = {
      {"no configuration, no app asked", std::nullopt, nullptr, ""},
      {"stock configuration, no app asked",
       R"({"startupLibPath": "/res/lib/libzkgui.so", "resPath": "/res/ui/"})", nullptr, ""},
      {"slot a, live", SLOT_A, live, ""},
      {"slot b, alarm without critical", SLOT_B, with(live, {{"alarm", {{"critical", 0}}}}), ""},
      {"unknown configuration",
       R"({"startupLibPath": "/data/other/lib/libzkgui.so", "resPath": "/data/other/ui/"})", live,
       "Unknown Tavimor slot configuration"},
      {"configuration not JSON", "startupLibPath=/res", live, "Unknown Tavimor slot configuration"},
      {"critical alarm", SLOT_A, with(live, {{"alarm", {{"critical", true}}}}), wait},
      {"critical alarm as text", SLOT_A, with(live, {{"alarm", {{"critical", "yes"}}}}), wait},
      {"alarm not an object", SLOT_A, with(live, {{"alarm", "critical"}}), wait},
      {"mode not live", SLOT_A, with(live, {{"mode", "demo"}}), wait},
      {"target missing", SLOT_B, with(live, {{"target", nullptr}}), wait},
      {"app behind a web password", SLOT_A, with(live, {{"password", "secret"}}), "HTTP error 401"},
      {"app not answering", SLOT_A, nullptr, "refused"},
  };
  int host = 81;
  for (const SafetyCase& safety : cases) {
    Json config = FakeClock::debug("192.168.77." + std::to_string(host++));
    // Assigning replaces the whole "files" object of the debug config rather than merging into it.
    if (safety.config) config["files"] = {{"/tmp/EasyUI.cfg", *safety.config}};
    if (!safety.app.is_null()) config["app"] = safety.app;
    FakeClock clock(config);
    NativeTransport transport;
    // The device is taken straight from the transport without connect, so only active_safe runs
    // and no board check does.
    std::shared_ptr<NativeDevice> device = transport.device(clock.ip());
    std::string result = outcome([&] { active_safe(*device); });
    // "refused" is a marker, because the connection error text is not fixed, so only a non-empty
    // message is required.
    if (safety.outcome == "refused") {
      EXPECT_FALSE(result.empty()) << safety.name;
    } else {
      EXPECT_EQ(result, safety.outcome) << safety.name;
    }
  }
}

TEST(BoardChecksLab, CheckUpgraderTakesTheFirstFolderThatHoldsTheLibrary) {
  const std::string verified = "";
  const std::string refused =
      "This manufacturer upgrade version has not been verified. Installation stopped before "
      "writing.";
  struct UpgraderCase {
    const char* name;
    Json files;
    std::string outcome;
  };
  // The refused case plants a wrong /lib copy while the right /res/lib one is still there. This
  // shows /lib is looked at before /res/lib and only the first copy found is judged.
  std::vector<UpgraderCase> cases = {
      {"verified release in /res/lib/", Json::object(), verified},
      {"verified release in /lib/", {{"/lib/libzkupgrade.so", lab_upgrader()}}, verified},
      {"verified release in /usr/lib/ only",
       {{"/usr/lib/libzkupgrade.so", lab_upgrader()}, {"/res/lib/libzkupgrade.so", nullptr}},
       verified},
      {"wrong digest in /lib/ beside the right one in /res/lib/",
       {{"/lib/libzkupgrade.so", "another release"}},
       refused},
      {"none", {{"/res/lib/libzkupgrade.so", nullptr}}, "Manufacturer upgrade library missing"},
  };
  int host = 20;
  for (const UpgraderCase& upgrader : cases) {
    // A fresh folder per case means a copy left by an earlier case cannot satisfy the read below.
    test::TempDir work;
    FakeClock clock(with(FakeClock::debug("192.168.77." + std::to_string(host++)),
                         {{"files", upgrader.files}}));
    NativeTransport transport;
    std::shared_ptr<NativeDevice> device = transport.device(clock.ip());
    EXPECT_EQ(outcome([&] { check_upgrader(*device, work.path()); }), upgrader.outcome)
        << upgrader.name;
    // Only a verified library is expected to be copied into the work folder as
    // manufacturer-upgrader.so.
    if (upgrader.outcome == verified) {
      EXPECT_EQ(read_file(work / "manufacturer-upgrader.so"), lab_upgrader()) << upgrader.name;
    }
  }
}

}  // namespace
}  // namespace tavimor

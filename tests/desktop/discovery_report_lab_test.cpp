// The real program's discovery report against fake clocks in the lab.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "support/fake_clock.h"
#include "support/files.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace tavimor {
namespace {

using test::FakeClock;

// Runs the installer in one of the lab's computer namespaces ("run", "small" or "empty").
test::ProcessResult installer(const char* where, const std::vector<std::string>& arguments) {
  // The lab script runs the built installer inside the named namespace. The installer's own
  // arguments follow the namespace and the program path.
  std::vector<std::string> command = {test::source_dir() + "/tests/lab/lab", where,
                                      test::bin_dir() + "/tavimor-installer"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return test::run_command(command);
}

// The whole expected text of a report with no clocks, including the trailing newline. Tests
// compare whole files against it.
constexpr char EMPTY_REPORT[] = "{\n  \"installer_version\": \"1.0.0\",\n  \"clocks\": []\n}\n";

TEST(DiscoveryReport, WholeScanWritesEveryClockSortedInTheExactForm) {
  // The small lab network 10.77.0.0/28: clocks on .2 to .5, .6 without any server, .7 to .14
  // silent. Started in reverse order so the sorting shows.
  std::vector<std::unique_ptr<FakeClock>> clocks;
  // The clock at .4 listens only on port 80 and has a password. Its entry therefore shows port 80,
  // protected true and an empty version.
  Json protected_app = FakeClock::app("10.77.0.4");
  protected_app["app"]["ports"] = {80};
  protected_app["app"]["password"] = "secret";
  // The clocks are created from .5 down to .2, the reverse of the order the report must show. The
  // clock at .5 carries a version with non-ASCII text.
  for (const Json& config :
       {FakeClock::app("10.77.0.5", "1.0.0-\xC3\x9F\xF0\x9F\x98\x80"), protected_app,
        FakeClock::app("10.77.0.3", "1.4.0"), FakeClock::stock("10.77.0.2", "2.1.0")}) {
    clocks.push_back(std::make_unique<FakeClock>(config));
  }
  test::TempDir dir;
  // --self-test is given as well, yet no self-test file may appear. In this run only the discovery
  // report is written.
  test::ProcessResult result =
      installer("small", {"--discover-to", (dir / "report.json").string(), "--self-test",
                          (dir / "self-test.json").string()});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "self-test.json"));
  EXPECT_EQ(test::read_file(dir / "report.json"),
            "{\n"
            "  \"installer_version\": \"1.0.0\",\n"
            "  \"clocks\": [\n"
            "    {\n"
            "      \"ip\": \"10.77.0.2\",\n"
            "      \"port\": 80,\n"
            "      \"kind\": \"manufacturer\",\n"
            "      \"name\": \"Ulanzi TC002\",\n"
            "      \"version\": \"2.1.0\",\n"
            "      \"protected\": false\n"
            "    },\n"
            "    {\n"
            "      \"ip\": \"10.77.0.3\",\n"
            "      \"port\": 8080,\n"
            "      \"kind\": \"tavimor\",\n"
            "      \"name\": \"Tavimor TC002\",\n"
            "      \"version\": \"1.4.0\",\n"
            "      \"protected\": false\n"
            "    },\n"
            "    {\n"
            "      \"ip\": \"10.77.0.4\",\n"
            "      \"port\": 80,\n"
            "      \"kind\": \"tavimor\",\n"
            "      \"name\": \"Tavimor TC002\",\n"
            "      \"version\": \"\",\n"
            "      \"protected\": true\n"
            "    },\n"
            "    {\n"
            "      \"ip\": \"10.77.0.5\",\n"
            "      \"port\": 8080,\n"
            "      \"kind\": \"tavimor\",\n"
            "      \"name\": \"Tavimor TC002\",\n"
            "      \"version\": \"1.0.0-\\u00df\\ud83d\\ude00\",\n"
            "      \"protected\": false\n"
            "    }\n"
            "  ]\n"
            "}\n");
}

TEST(DiscoveryReport, NoEligibleInterfaceGivesAnEmptyReport) {
  test::TempDir dir;
  // The empty namespace has no interface the scan accepts. The run still succeeds and writes an
  // empty clock list.
  test::ProcessResult result = installer("empty", {"--discover-to", (dir / "r.json").string()});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(test::read_file(dir / "r.json"), EMPTY_REPORT);
}

TEST(DiscoveryReport, OneAddressInEveryWrittenForm) {
  FakeClock clock(FakeClock::stock("192.168.77.50", "2.0.7"));
  // A bare address, a pasted URL with spaces, port, path and fragment, and an address with an
  // empty port all reduce to the same clock. Only its IP and version are checked.
  for (const char* address :
       {"192.168.77.50", " http://192.168.77.50:8080/settings#general ", "192.168.77.50:"}) {
    SCOPED_TRACE(address);
    test::TempDir dir;
    test::ProcessResult result =
        installer("run", {"--discover-to", (dir / "r.json").string(), "--address", address});
    EXPECT_EQ(result.status, 0) << result.err;
    std::optional<Json> report = parse_json(test::read_file(dir / "r.json"));
    ASSERT_TRUE(report);
    ASSERT_EQ((*report)["clocks"].size(), 1u);
    EXPECT_EQ((*report)["clocks"][0]["ip"], "192.168.77.50");
    EXPECT_EQ((*report)["clocks"][0]["version"], "2.0.7");
  }
}

TEST(DiscoveryReport, AddressWithoutClockGivesAnEmptyReport) {
  test::TempDir dir;
  // A private address where no clock answers is not an error: the status is 0 and the clock list
  // is empty.
  test::ProcessResult result = installer(
      "run", {"--discover-to", (dir / "r.json").string(), "--address", "192.168.77.51"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(test::read_file(dir / "r.json"), EMPTY_REPORT);
}

TEST(DiscoveryReport, FailuresEndWithStatusOneAndNoReport) {
  // Port 8080 at this address answers with something other than HTTP.
  FakeClock not_http({{"ip", "192.168.77.52"}, {"raw", {{"8080", "nonhttp"}}}});
  test::TempDir dir;
  struct Case {
    std::vector<std::string> arguments;
    std::filesystem::path report;
  };
  // The first case fails on the garbled answer. The second fails because the report's folder does
  // not exist, since nothing answers at .51 in this namespace. Neither run may leave a report file
  // behind.
  const Case cases[] = {
      {{"--discover-to", (dir / "a.json").string(), "--address", "192.168.77.52"}, dir / "a.json"},
      {{"--discover-to", (dir / "missing" / "b.json").string(), "--address", "192.168.77.51"},
       dir / "missing" / "b.json"},
  };
  for (const Case& c : cases) {
    test::ProcessResult result = installer("run", c.arguments);
    EXPECT_EQ(result.status, 1);
    // Status 1 comes with an error text on stderr.
    EXPECT_FALSE(result.err.empty());
    EXPECT_FALSE(std::filesystem::exists(c.report));
  }
}

}  // namespace
}  // namespace tavimor

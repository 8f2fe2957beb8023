/*
 * Runs identify() against FakeClock servers, each described by a JSON config. The checks cover
 * recognising the app (on 8080 or 80, possibly password-protected), recognising the stock
 * manufacturer interface through /getBase and page titles, and returning nothing for anything
 * else. Most cases start from a FakeClock::app or FakeClock::stock preset and patch it with
 * with(). A request log checks the order of the questions asked. The last tests check which
 * failures propagate as exceptions and that a silent address simply yields no clock.
 */
#include "discovery/identify.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/errors.h"
#include "support/fake_clock.h"
#include "support/files.h"

namespace tavimor {
namespace {

using test::FakeClock;

// config is taken by value, so the preset is patched on a copy and the caller's JSON is untouched.
Json with(Json config, const Json& patch) {
  config.merge_patch(patch);
  return config;
}

// Positional fields: ip, port, kind, name, version, protected.
ClockRecord app_record(const std::string& ip, int port, const std::string& version,
                       bool is_protected = false) {
  return {ip, port, "tavimor", "Tavimor TC002", version, is_protected};
}

// Stock records always use port 80 and are never protected.
ClockRecord stock_record(const std::string& ip, const std::string& version) {
  return {ip, 80, "manufacturer", "Ulanzi TC002", version, false};
}

// config is the whole FakeClock config and also supplies the "ip" that identify() is asked about.
// An empty expected means no clock should be recognised.
struct Case {
  const char* name;
  Json config;
  std::optional<ClockRecord> expected;
};

std::vector<Case> cases() {
  // The expected cut counts characters, not bytes. It keeps "1.2.3-" (6), twenty a's (26), the
  // three two-byte sequences (29), the four-byte sequence (30) and "bb", for 32, without splitting
  // any multi-byte sequence.
  const std::string long_version = "1.2.3-" + std::string(20, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9" +
                                   "\xF0\x9F\x98\x80" + "bbbbbbbbbb";
  // Each case's address is different, so no case can reach a server left by another. A protected
  // app reports an empty version. An app in "setup" mode, or a status body that is not an object,
  // falls through to the stock checks. A failed or non-matching title page moves on to the next
  // page.
  return {
      {"app on 8080", FakeClock::app("192.168.77.20"), app_record("192.168.77.20", 8080, "1.4.0")},
      {"app only on port 80", with(FakeClock::app("192.168.77.21"), {{"app", {{"ports", {80}}}}}),
       app_record("192.168.77.21", 80, "1.4.0")},
      {"app behind a web password",
       with(FakeClock::app("192.168.77.22"), {{"app", {{"password", "secret"}}}}),
       app_record("192.168.77.22", 8080, "", true)},
      {"app not live, stock interface answers",
       with(FakeClock::stock("192.168.77.23"), {{"app", {{"ports", {8080}}, {"mode", "setup"}}}}),
       stock_record("192.168.77.23", "2.1.0")},
      {"stock clock", FakeClock::stock("192.168.77.24"), stock_record("192.168.77.24", "2.1.0")},
      {"stock clock found on its second page",
       with(FakeClock::stock("192.168.77.25"),
            {{"manufacturer", {{"pages", {{"/settings/general", 404}}}}}}),
       stock_record("192.168.77.25", "2.1.0")},
      {"getBase without mcuVer", with(FakeClock::stock("192.168.77.26"),
                                      {{"manufacturer", {{"getbase", "missing_mcuver"}}}}),
       std::nullopt},
      {"getBase not JSON",
       with(FakeClock::stock("192.168.77.27"), {{"manufacturer", {{"getbase", "not_json"}}}}),
       std::nullopt},
      {"titles that do not match",
       with(FakeClock::stock("192.168.77.28"),
            {{"manufacturer",
              {{"pages",
                {{"/settings/general", "Ulanzi Clocks"}, {"/uclockInfo.html", 404},
                 {"/", "Router"}}}}}}),
       std::nullopt},
      {"title in capitals with two spaces on the last page",
       with(FakeClock::stock("192.168.77.29"),
            {{"manufacturer",
              {{"pages",
                {{"/settings/general", "Other"}, {"/uclockInfo.html", 404},
                 {"/", "ULANZI  CLOCK"}}}}}}),
       stock_record("192.168.77.29", "2.1.0")},
      {"versions are cut to 32 characters",
       FakeClock::app("192.168.77.30", long_version),
       app_record("192.168.77.30", 8080,
                  "1.2.3-" + std::string(20, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9\xF0\x9F\x98\x80" +
                      "bb")},
      {"a numeric version", with(FakeClock::stock("192.168.77.31"),
                                 {{"manufacturer", {{"app_version", 3}}}}),
       stock_record("192.168.77.31", "3")},
      {"a 401 for another realm is not the app",
       {{"ip", "192.168.77.32"},
        {"routes",
         {{"8080",
           {{"/api/status",
             {{"status", 401}, {"headers", {{"WWW-Authenticate", "Basic realm=\"tavimor tc002\""}}}}}}}}}},
       std::nullopt},
      {"redirects are not followed",
       {{"ip", "192.168.77.33"}, {"raw", {{"80", "redirect"}, {"8080", "redirect"}}}},
       std::nullopt},
      {"a status that is not an object",
       with(FakeClock::stock("192.168.77.34"),
            {{"routes", {{"8080", {{"/api/status", {{"body", "[\"tc002\", \"live\"]"}}}}}}}}),
       stock_record("192.168.77.34", "2.1.0")},
      {"nothing listens", {{"ip", "192.168.77.35"}}, std::nullopt},
  };
}

TEST(Identify, RecognisesBothKindsOfClockAndNothingElse) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<FakeClock> clock;
    // A config holding only "ip" has size 1, so no server is started and the address stays silent.
    if (c.config.size() > 1) clock = std::make_unique<FakeClock>(c.config);
    std::optional<ClockRecord> record = identify(c.config["ip"].get<std::string>());
    ASSERT_EQ(record.has_value(), c.expected.has_value());
    if (record) {
      // Comparing through to_json makes a mismatch print both whole records.
      EXPECT_EQ(to_json(*record), to_json(*c.expected));
    }
  }
}

TEST(Identify, AsksAtMostSixQuestionsInTheirOrder) {
  test::TempDir dir;
  std::string log = (dir / "requests.log").string();
  // Every step is made to fail: 8080 serves only /other, and all three title pages carry
  // non-matching titles. identify() therefore has to ask every question it has.
  FakeClock clock(with(FakeClock::stock("192.168.77.40"),
                       {{"log", log},
                        {"routes", {{"8080", {{"/other", {{"body", ""}}}}}}},
                        {"manufacturer",
                         {{"pages", {{"/settings/general", "A"}, {"/uclockInfo.html", "B"},
                                     {"/", "C"}}}}}}));
  EXPECT_FALSE(identify(clock.ip()));
  // After the app's status check on 8080, then 80, come the stock /getBase and the three title
  // pages, in that order. Each question opens its own logged request.
  EXPECT_EQ(test::read_file(log),
            "8080 GET /api/status\n"
            "80 GET /api/status\n"
            "80 GET /getBase\n"
            "80 GET /settings/general\n"
            "80 GET /uclockInfo.html\n"
            "80 GET /\n");
}

TEST(Identify, FailuresThatReachTheCaller) {
  FakeClock not_http({{"ip", "192.168.77.41"}, {"raw", {{"80", "nonhttp"}}}});
  // A non-HTTP answer is raised as ProtocolError rather than being treated as "no clock".
  EXPECT_THROW(identify(not_http.ip()), ProtocolError);
  try {
    identify("8.8.8.8");
    FAIL() << "probed a public address";
  } catch (const InvalidArgument& error) {
    // A public address is rejected with this message before anything is sent.
    EXPECT_STREQ(error.what(), "Use a private IPv4 address");
  }
}

TEST(Identify, SilentAddressIsNoClock) {
  // With a 0.3 second timeout, an address where nothing answers yields an empty result rather than
  // an error.
  EXPECT_FALSE(identify("192.168.77.201", 0.3));
}

}  // namespace
}  // namespace tavimor

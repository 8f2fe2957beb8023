/*
 * Lab tests of local_request: one fake at CLOCK serves fixed routes for the whole suite, while
 * other tests use addresses where nothing answers or start their own fake. They pin the answer
 * size cap, refusals that carry status and headers, the choice of GET or POST, that proxy
 * variables are ignored, and that silence becomes NetworkError within the time-out.
 */
#include "net/local_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "common/errors.h"
#include "support/fake_clock.h"

namespace tavimor {
namespace {

constexpr char CLOCK[] = "192.168.77.10";
constexpr char NOBODY_LISTENS[] = "192.168.77.11";  // a lab host without any server
constexpr char NO_HOST[] = "192.168.77.200";        // no host answers at all

Json route(int status, std::size_t body_size) {
  return {{"status", status}, {"body_size", body_size}};
}

class LocalRequestTest : public ::testing::Test {
 protected:
  // One fake process serves the whole suite: port 8080 answers at the cap, one byte over it,
  // empty, cut short, moved, locked, not found and echo, and port 80 gets the raw silent answer;
  // the process stops when TearDownTestSuite resets clock_.
  static void SetUpTestSuite() {
    Json config = {{"ip", CLOCK},
                   {"routes",
                    {{"8080",
                      {{"/cap", route(200, ANSWER_CAP)},
                       {"/over", route(200, ANSWER_CAP + 1)},
                       {"/empty", route(200, 0)},
                       {"/short", {{"body", "partial"}, {"truncate", true}}},
                       {"/moved", {{"status", 302}, {"headers", {{"Location", "/cap"}}}}},
                       {"/locked",
                        {{"status", 401},
                         {"headers", {{"WWW-Authenticate", "Basic realm=\"Tavimor TC002\""}}},
                         {"body_size", 10}}},
                       {"/gone", route(404, 100)},
                       {"/echo", {{"echo", true}}}}}}},
                   {"raw", {{"80", "silent"}}}};
    clock_ = std::make_unique<test::FakeClock>(config);
  }
  static void TearDownTestSuite() { clock_.reset(); }

  // A GET on the shared fake; the time-out is in seconds.
  static std::string get(const char* path, int port = 8080, double timeout = 1.0) {
    return local_request({.ip = CLOCK, .port = port, .path = path, .timeout = timeout});
  }

  static inline std::unique_ptr<test::FakeClock> clock_;
};

// ANSWER_CAP bytes pass and one byte more is refused, so the cap is inclusive.
TEST_F(LocalRequestTest, BodyUpToTheCapIsReturnedAndOneByteMoreIsRefused) {
  EXPECT_EQ(get("/cap").size(), ANSWER_CAP);
  EXPECT_EQ(get("/empty"), "");
  try {
    get("/over");
    FAIL() << "accepted an oversized answer";
  } catch (const InvalidArgument& error) {
    EXPECT_STREQ(error.what(), "Unexpected clock response");
  }
}

TEST_F(LocalRequestTest, BodyThatEndsEarlyIsTheAnswer) { EXPECT_EQ(get("/short"), "partial"); }

TEST_F(LocalRequestTest, RefusalsCarryStatusAndHeaders) {
  struct Case {
    const char* path;
    int status;
  };
  for (const Case& c : {Case{"/moved", 302}, Case{"/locked", 401}, Case{"/gone", 404}}) {
    SCOPED_TRACE(c.path);
    try {
      get(c.path);
      FAIL() << "accepted";
    } catch (const HttpError& error) {
      EXPECT_EQ(error.status(), c.status);
      // Header names are looked up in lower case, although the fake sends Location and
      // WWW-Authenticate.
      if (c.status == 302) {
        EXPECT_EQ(error.headers().get("location"), "/cap");
      }
      if (c.status == 401) {
        EXPECT_EQ(error.headers().get("www-authenticate"), "Basic realm=\"Tavimor TC002\"");
      }
    }
  }
}

TEST_F(LocalRequestTest, PostSendsExactlyTheBodyAndTheGivenHeaders) {
  // Giving a body, even an empty one, makes a POST, while get makes a GET; the echo route sends
  // the method, the body and lower-cased header names back as JSON.
  for (const std::string& body : {std::string("{\"a\": \"\xC3\xA9\"}"), std::string()}) {
    std::string answer = local_request({.ip = CLOCK,
                                        .port = 8080,
                                        .path = "/echo",
                                        .body = body,
                                        .headers = {{"X-Tavimor-Request", "1"}}});
    Json echo = *parse_json(answer);
    EXPECT_EQ(echo["method"], "POST");
    EXPECT_EQ(echo["body"], body);
    EXPECT_EQ(echo["headers"]["x-tavimor-request"], "1");
  }
  EXPECT_EQ((*parse_json(get("/echo")))["method"], "GET");
}

TEST_F(LocalRequestTest, ConfiguredProxyIsNeverUsed) {
  // A proxy on a port where nothing listens: any request through it would fail.
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
    setenv(name, "http://127.0.0.1:9", 1);
  }
  // With no exemption left, only a client that bypasses the proxy variables can reach /cap.
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  std::string answer = get("/cap");
  // The variables are cleared before the assertion, so a wrong size does not leave the proxy set.
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
  EXPECT_EQ(answer.size(), ANSWER_CAP);
}

TEST_F(LocalRequestTest, NoAnswerIsANetworkFailureWithinTheTimeOut) {
  struct Case {
    const char* ip;
    int port;
  };
  // The raw silent port, an address no host owns and a host without a server must each throw
  // NetworkError.
  for (const Case& c : {Case{CLOCK, 80}, Case{NO_HOST, 8080}, Case{NOBODY_LISTENS, 8080}}) {
    SCOPED_TRACE(c.ip);
    auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(local_request({.ip = c.ip, .port = c.port, .path = "/", .timeout = 0.5}),
                 NetworkError);
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // This allows half a second of slack over the 0.5 s time-out.
    EXPECT_LT(elapsed.count(), 0.5 + 0.5);
  }
}

TEST(LocalRequest, RefusesAddressesOutsideThePrivateNetworksBeforeSending) {
  EXPECT_THROW(local_request({.ip = "127.0.0.1", .port = 8080, .path = "/"}), InvalidArgument);
  // A leading zero in an octet is refused, just like a public address.
  EXPECT_THROW(local_request({.ip = "192.168.77.010", .port = 8080, .path = "/"}),
               InvalidArgument);
}

TEST(LocalRequest, AnswerThatIsNotHttpIsAProtocolFailure) {
  // This test gets a fake of its own, which sends a raw nonhttp answer on port 80.
  test::FakeClock clock({{"ip", "192.168.77.12"}, {"raw", {{"80", "nonhttp"}}}});
  EXPECT_THROW(local_request({.ip = clock.ip(), .port = 80, .path = "/"}), ProtocolError);
}

}  // namespace
}  // namespace tavimor

/*
 * Table tests for the two address rules: private_ip takes only a plain dotted IPv4 address inside
 * 10/8, 172.16/12 or 192.168/16 and returns it unchanged, and clock_address reduces a pasted
 * address or URL to that host. Every row goes through expect_case, which checks either the
 * returned text or the exact rejection message.
 */
#include "net/address.h"

#include <gtest/gtest.h>

#include "common/errors.h"

namespace tavimor {
namespace {

// These are the only two messages a user sees; any other rejection must carry different text.
constexpr char NOT_PRIVATE[] = "Use a private IPv4 address";
constexpr char NOT_LOCAL_HTTP[] = "Use the local HTTP address of the clock";

// The expected outcome: a canonical address, one of the two user-facing messages, or "" for an
// invalid argument whose message nobody shows.
struct Case {
  const char* input;
  const char* address;
  const char* message;
};

// A row without an address must hold a non-null message, because it is dereferenced; an empty
// message means any InvalidArgument text except the two above.
void expect_case(std::string (*rule)(std::string_view), const Case& c) {
  SCOPED_TRACE(c.input);
  if (c.address) {
    EXPECT_EQ(rule(c.input), c.address);
    return;
  }
  try {
    rule(c.input);
    ADD_FAILURE() << "accepted";
  } catch (const InvalidArgument& error) {
    if (*c.message) {
      EXPECT_STREQ(error.what(), c.message);
    } else {
      EXPECT_STRNE(error.what(), NOT_PRIVATE);
      EXPECT_STRNE(error.what(), NOT_LOCAL_HTTP);
    }
  }
}

TEST(PrivateIp, AcceptsOnlyStrictPrivateAddresses) {
  const Case cases[] = {
      {"10.0.0.1", "10.0.0.1", nullptr},
      {"10.255.255.255", "10.255.255.255", nullptr},
      {"172.16.0.0", "172.16.0.0", nullptr},
      {"172.31.255.255", "172.31.255.255", nullptr},
      {"192.168.178.20", "192.168.178.20", nullptr},
      {"192.168.0.0", "192.168.0.0", nullptr},
      {"172.32.0.1", nullptr, NOT_PRIVATE},
      {"172.15.255.255", nullptr, NOT_PRIVATE},
      {"8.8.8.8", nullptr, NOT_PRIVATE},
      {"127.0.0.1", nullptr, NOT_PRIVATE},
      {"169.254.1.1", nullptr, NOT_PRIVATE},
      {"100.64.0.1", nullptr, NOT_PRIVATE},
      {"11.0.0.1", nullptr, NOT_PRIVATE},
      {"192.169.0.1", nullptr, NOT_PRIVATE},
      {"192.168.01.5", nullptr, ""},
      {"192.168.1.5/24", nullptr, ""},
      {" 192.168.1.5", nullptr, ""},
      {"192.168.1.5 ", nullptr, ""},
      {"192.168.1", nullptr, ""},
      {"192.168.1.5.6", nullptr, ""},
      {"192.168.1.256", nullptr, ""},
      {"192.168.1.1000", nullptr, ""},
      {"192.168..5", nullptr, ""},
      {"192.168.1.+5", nullptr, ""},
      {"0x0a.0.0.1", nullptr, ""},
      {"clock.local", nullptr, ""},
      {"", nullptr, ""},
  };
  for (const Case& c : cases) expect_case(private_ip, c);
}

// Whitespace, an http scheme in any case, an empty user part, a path and port 80, 8080 or an empty
// port are all dropped to the host; another scheme, credentials or ports 443 and 0 give the local
// HTTP message.
TEST(ClockAddress, ReducesPastedAddressesToTheHost) {
  const Case cases[] = {
      {"  http://192.168.1.5:8080/#/settings  ", "192.168.1.5", nullptr},
      {"HTTP://192.168.1.5", "192.168.1.5", nullptr},
      {"192.168.1.5:80", "192.168.1.5", nullptr},
      {"192.168.1.5:", "192.168.1.5", nullptr},
      {"192.168.1.5", "192.168.1.5", nullptr},
      {"\t192.168.1.5\n", "192.168.1.5", nullptr},
      {"http://192.168.1.5/settings?tab=1", "192.168.1.5", nullptr},
      {"http://@192.168.1.5", "192.168.1.5", nullptr},
      {"https://192.168.1.5", nullptr, NOT_LOCAL_HTTP},
      {"ftp://192.168.1.5", nullptr, NOT_LOCAL_HTTP},
      {"http://admin@192.168.1.5", nullptr, NOT_LOCAL_HTTP},
      {"http://:secret@192.168.1.5", nullptr, NOT_LOCAL_HTTP},
      {"192.168.1.5:443", nullptr, NOT_LOCAL_HTTP},
      {"192.168.1.5:0", nullptr, NOT_LOCAL_HTTP},
      {"http://8.8.8.8:8080/", nullptr, NOT_PRIVATE},
      {"192.168.1.5:99999", nullptr, ""},
      {"192.168.1.5:8o", nullptr, ""},
      {"http://[fe80::1]/", nullptr, ""},
      {"clock.local", nullptr, ""},
      {"http:///settings", nullptr, ""},
      {"", nullptr, ""},
  };
  for (const Case& c : cases) expect_case(clock_address, c);
}

}  // namespace
}  // namespace tavimor

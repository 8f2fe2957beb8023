/*
 * Checks how candidates() turns a table of interfaces, each with IPv4 or IPv6 addresses and an
 * optional netmask, into the private IPv4 hosts a scan should probe. The address cases cover
 * narrowing wide networks to a /24, tiny networks, malformed masks, public, link-local and IPv6
 * addresses. The name and state cases show which interfaces are skipped. The last two tests show
 * the MAX_HOSTS bound being filled in interface order before the result is sorted, and duplicate
 * networks being merged before they count against it.
 */
#include "discovery/candidates.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "net/address.h"

namespace tavimor {
namespace {

// The netmask defaults to a /24; passing std::nullopt builds the "no netmask" case.
InterfaceAddress v4(const char* address, std::optional<std::string> netmask = "255.255.255.0") {
  return {AddressFamily::ipv4, address, std::move(netmask)};
}

// Builds prefix+first … prefix+last, leaving out skip; the default of -1 matches no host. For
// example, range("192.168.1.", 1, 254, 7) gives 253 addresses with .7 missing.
std::vector<std::string> range(const std::string& prefix, int first, int last, int skip = -1) {
  std::vector<std::string> result;
  for (int host = first; host <= last; ++host) {
    if (host != skip) result.push_back(prefix + std::to_string(host));
  }
  return result;
}

TEST(Candidates, WalksTheHostsOfEachNetworkWithoutTheOwnAddress) {
  struct Case {
    const char* name;
    InterfaceAddress address;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"a /24", v4("192.168.1.7"), range("192.168.1.", 1, 254, 7)},
      {"a wide network is narrowed to the /24 around the address", v4("10.1.2.3", "255.255.0.0"),
       range("10.1.2.", 1, 254, 3)},
      {"a /30 yields the other host", v4("192.168.5.1", "255.255.255.252"), {"192.168.5.2"}},
      {"a /31 yields both addresses but the own one", v4("192.168.5.4", "255.255.255.254"),
       {"192.168.5.5"}},
      {"a /32 yields nothing but its own address", v4("192.168.5.4", "255.255.255.255"), {}},
      {"a prefix length works as a netmask", v4("192.168.9.1", "30"), {"192.168.9.2"}},
      {"no netmask", v4("192.168.1.7", std::nullopt), {}},
      {"a netmask that is not contiguous", v4("192.168.1.7", "255.0.255.0"), {}},
      {"a netmask that is not an address", v4("192.168.1.7", "mask"), {}},
      {"a public address", v4("8.8.8.8"), {}},
      {"a link-local address", v4("169.254.3.4", "255.255.0.0"), {}},
      {"IPv6", {AddressFamily::ipv6, "fe80::1", "ffff:ffff:ffff:ffff::"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case sits on an interface named eth0, so name filtering plays no part here.
    EXPECT_EQ(candidates(InterfaceTable{{"eth0", {c.address}}}), c.expected);
  }
}

TEST(Candidates, SkipsLoopbackVirtualAndDownInterfaces) {
  struct Case {
    const char* name;
    bool used;
  };
  // Each interface carries a /30 at .1, which leaves exactly one host (.2). The expected size is
  // therefore 1 when the name is used and 0 when it is skipped.
  const Case cases[] = {
      {"en0", true},       {"wlan0", true},         {"Ethernet", true},
      {"lo", false},       {"lo0", false},          {"Loopback Pseudo-Interface 1", false},
      {"docker0", false},  {"br-5c1e", false},      {"vEthernet (WSL)", false},
      {"utun3", false},    {"tun0", false},         {"tap1", false},
      {"vmnet8", false},   {"wg0", false},          {"tailscale0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(candidates(InterfaceTable{{c.name, {v4("192.168.5.1", "255.255.255.252")}}}).size(),
              c.used ? 1u : 0u);
  }
  InterfaceTable table = {{"eth0", {v4("192.168.5.1", "255.255.255.252")}},
                          {"eth1", {v4("192.168.6.1", "255.255.255.252")}}};
  // eth1 is marked down, so its network drops out.
  EXPECT_EQ(candidates(table, InterfaceStates{{"eth0", true}, {"eth1", false}}),
            std::vector<std::string>{"192.168.5.2"});
  // Once the state table is non-empty, eth1 is left out even though it is simply absent from it,
  // just as when it is marked down.
  EXPECT_EQ(candidates(table, InterfaceStates{{"eth0", true}}),
            std::vector<std::string>{"192.168.5.2"});
  EXPECT_EQ(candidates(table, InterfaceStates{}).size(), 2u) << "an empty state table filters nothing";
}

TEST(Candidates, TwoInterfacesOnOneNetworkSeeEachOther) {
  // Each interface's own address is removed from its own walk but appears in the other's walk. The
  // union is therefore the full .1–.254.
  InterfaceTable table = {{"eth0", {v4("192.168.1.10")}}, {"wlan0", {v4("192.168.1.20")}}};
  EXPECT_EQ(candidates(table), range("192.168.1.", 1, 254));
}

TEST(Candidates, StopsAtMaxHostsInInterfaceOrderThenSorts) {
  InterfaceTable table;
  // Five /24 networks, listed from the highest: the first four fill 4 * 253 places, the fifth
  // contributes its first twelve hosts.
  for (int network = 5; network >= 1; --network) {
    table.push_back({"eth" + std::to_string(network),
                     {v4(("192.168." + std::to_string(network) + ".254").c_str())}});
  }
  std::vector<std::string> found = candidates(table);
  ASSERT_EQ(found.size(), MAX_HOSTS);
  EXPECT_EQ(found.front(), "192.168.1.1");
  EXPECT_EQ(found[11], "192.168.1.12");
  EXPECT_EQ(found[12], "192.168.2.1");
  EXPECT_EQ(found.back(), "192.168.5.253");
  EXPECT_TRUE(std::is_sorted(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return parse_ipv4(a) < parse_ipv4(b);
  }));
}

TEST(Candidates, DuplicatesDoNotUseUpTheBound) {
  InterfaceTable table;
  for (int copy = 0; copy < 6; ++copy) table.push_back({"eth0", {v4("192.168.1.254")}});
  table.push_back({"eth1", {v4("192.168.2.254")}});
  // Six copies of eth0's /24 count as 253 hosts once, plus 253 from eth1, giving 506. Counted six
  // times they would exceed MAX_HOSTS and crowd out eth1.
  EXPECT_EQ(candidates(table).size(), 506u);
}

}  // namespace
}  // namespace tavimor

/*
 * Builds the addresses to probe from the host's interface table. For each interface that is up
 * (when states are known) and not loopback or virtual, each private IPv4 address with a usable
 * netmask is expanded to its host range, narrowed to a /24. The hosts are gathered into one
 * std::set, which removes duplicates and gives the numeric order of the result, and MAX_HOSTS caps
 * it across all interfaces.
 */
#include "discovery/candidates.h"

#include <algorithm>
#include <array>
#include <bit>
#include <tuple>
#include <cctype>
#include <set>
#include <string_view>

#include "common/errors.h"
#include "net/address.h"

namespace tavimor {

namespace {

constexpr std::array<std::string_view, 10> VIRTUAL_PREFIXES = {
    "loopback", "docker", "veth", "br-", "vmnet", "utun", "tun", "tap", "wg", "tailscale"};

// Lowercases a copy, so "LO" or "Docker0" are skipped too; any name merely starting with a listed
// prefix, such as "tun" or "wg", counts as virtual.
bool skipped_name(std::string name) {
  std::ranges::transform(name, name.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (name == "lo" || name == "lo0") return true;
  return std::ranges::any_of(VIRTUAL_PREFIXES,
                             [&name](std::string_view prefix) { return name.starts_with(prefix); });
}

// A netmask in dotted form with contiguous ones, or a prefix length; empty when neither.
std::optional<int> prefix_length(std::string_view netmask) {
  // One or two digits are read as a prefix length: "24" gives 24, "33" is rejected.
  if (!netmask.empty() && netmask.size() <= 2 &&
      std::ranges::all_of(netmask, [](char c) { return c >= '0' && c <= '9'; })) {
    int length = std::stoi(std::string(netmask));
    return length <= 32 ? std::optional(length) : std::nullopt;
  }
  try {
    std::uint32_t mask = parse_ipv4(netmask);
    int ones = std::countl_one(mask);
    if (ones < 32 && (mask << ones) != 0) return std::nullopt;
    return ones;
  } catch (const InvalidArgument&) {
    return std::nullopt;
  }
}

struct HostRange {
  std::uint32_t first;
  std::uint32_t last;
};

HostRange hosts_of(std::uint32_t address, int prefix) {
  prefix = std::max(prefix, 24);
  std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
  std::uint32_t network = address & mask;
  std::uint32_t broadcast = network | ~mask;
  if (prefix >= 31) return {network, broadcast};
  return {network + 1, broadcast - 1};
}

}  // namespace

std::vector<std::string> candidates(const std::optional<InterfaceTable>& interfaces,
                                    const std::optional<InterfaceStates>& states) {
  InterfaceTable table;
  InterfaceStates up;
  if (interfaces) {
    table = *interfaces;
    if (states) up = *states;
  } else {
    // Only when no table is given are both tables read from the system; a given table without
    // states is used unfiltered.
    std::tie(table, up) = system_interfaces();
  }

  std::set<std::uint32_t> found;
  for (const auto& [name, addresses] : table) {
    // An empty state map means states are unknown and every interface passes; otherwise a missing
    // or false entry skips it.
    if (!up.empty()) {
      auto state = up.find(name);
      if (state == up.end() || !state->second) continue;
    }
    if (skipped_name(name)) continue;
    for (const InterfaceAddress& entry : addresses) {
      if (entry.family != AddressFamily::ipv4 || !entry.netmask) continue;
      std::uint32_t own;
      try {
        // private_ip rejects public addresses, so they are skipped instead of scanned.
        own = parse_ipv4(private_ip(entry.address));
      } catch (const InvalidArgument&) {
        continue;
      }
      std::optional<int> prefix = prefix_length(*entry.netmask);
      if (!prefix) continue;
      HostRange range = hosts_of(own, *prefix);
      for (std::uint64_t host = range.first; host <= range.last; ++host) {
        if (found.size() >= MAX_HOSTS) break;
        if (host != own) found.insert(static_cast<std::uint32_t>(host));
      }
    }
  }

  std::vector<std::string> result;
  for (std::uint32_t address : found) result.push_back(format_ipv4(address));
  return result;
}

}  // namespace tavimor

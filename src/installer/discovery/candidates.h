// The addresses worth probing: hosts of the directly attached private networks.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavimor {

inline constexpr std::size_t MAX_HOSTS = 1024;

enum class AddressFamily { ipv4, ipv6, other };

struct InterfaceAddress {
  AddressFamily family = AddressFamily::ipv4;
  std::string address;
  std::optional<std::string> netmask;
};

// Interfaces in the system's order, each with its addresses.
using InterfaceTable = std::vector<std::pair<std::string, std::vector<InterfaceAddress>>>;
// Whether each interface is up.
using InterfaceStates = std::map<std::string, bool>;

// Reads both tables from the operating system.
std::pair<InterfaceTable, InterfaceStates> system_interfaces();

// Lists at most MAX_HOSTS private host addresses of the given interfaces (the system's when no
// table is given), sorted by numeric value. Skips down, loopback and virtual interfaces, addresses
// without a usable netmask, and each interface's own address; narrows networks wider than /24 to
// the /24 around the address.
std::vector<std::string> candidates(const std::optional<InterfaceTable>& interfaces = std::nullopt,
                                    const std::optional<InterfaceStates>& states = std::nullopt);

}  // namespace tavimor

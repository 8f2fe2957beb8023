/*
 * Converts Qt's interface list into the plain tables that candidates reads. It keeps the system's
 * interface order, each interface's up flag, and every address with its family and, when Qt has
 * one, its netmask in text form.
 */
#include <QNetworkInterface>

#include "discovery/candidates.h"

namespace tavimor {

std::pair<InterfaceTable, InterfaceStates> system_interfaces() {
  InterfaceTable table;
  InterfaceStates states;
  for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
    std::string name = interface.name().toStdString();
    states[name] = interface.flags().testFlag(QNetworkInterface::IsUp);
    std::vector<InterfaceAddress> addresses;
    for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
      InterfaceAddress address;
      switch (entry.ip().protocol()) {
        case QAbstractSocket::IPv4Protocol:
          address.family = AddressFamily::ipv4;
          break;
        case QAbstractSocket::IPv6Protocol:
          address.family = AddressFamily::ipv6;
          break;
        default:
          address.family = AddressFamily::other;
      }
      address.address = entry.ip().toString().toStdString();
      // A null netmask leaves the optional empty, which candidates treats as unusable and skips.
      if (!entry.netmask().isNull()) address.netmask = entry.netmask().toString().toStdString();
      addresses.push_back(std::move(address));
    }
    table.emplace_back(std::move(name), std::move(addresses));
  }
  return {std::move(table), std::move(states)};
}

}  // namespace tavimor

// One clock found on the network.
#pragma once

#include <string>

#include "common/json_forms.h"

namespace tavimor {

struct ClockRecord {
  std::string ip;
  int port = 80;              // the port on which the app answered; always 80 for a stock clock
  std::string kind;           // "tavimor" or "manufacturer"
  std::string name;           // "Tavimor TC002" or "Ulanzi TC002"
  std::string version;        // at most 32 characters
  bool is_protected = false;  // the app demanded its web password

  bool operator==(const ClockRecord&) const = default;
};

// The record's members in their fixed order: ip, port, kind, name, version, protected.
Json to_json(const ClockRecord& record);

}  // namespace tavimor

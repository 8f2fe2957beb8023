/*
 * Serialises a ClockRecord to a JSON object, writing is_protected under the key "protected".
 */
#include "discovery/clock_record.h"

namespace tavimor {

Json to_json(const ClockRecord& record) {
  Json value;
  value["ip"] = record.ip;
  value["port"] = record.port;
  value["kind"] = record.kind;
  value["name"] = record.name;
  value["version"] = record.version;
  value["protected"] = record.is_protected;
  return value;
}

}  // namespace tavimor

/*
 * Loads and checks the fake clock's JSON config, refusing anything but an object with an ip
 * member.
 */
#include "fakeclock/config.h"
#include "common/files.h"

#include <stdexcept>

namespace fakeclock {

Json read_config(const std::string& path) {
  std::optional<Json> config = tavimor::parse_json(tavimor::read_file(path));
  if (!config || !config->is_object() || !config->contains("ip")) {
    throw std::runtime_error("fake clock config must be a JSON object with an ip: " + path);
  }
  return *config;
}

}  // namespace fakeclock

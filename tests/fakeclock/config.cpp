#include "fakeclock/config.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fakeclock {

Json read_config(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  std::optional<Json> config = tavimor::parse_json(text.str());
  if (!config || !config->is_object() || !config->contains("ip")) {
    throw std::runtime_error("fake clock config must be a JSON object with an ip: " + path);
  }
  return *config;
}

}  // namespace fakeclock

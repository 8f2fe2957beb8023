/*
 * Builds the fake clock's file system and property table from the config. The constructor picks or
 * makes the state folder, seeds an empty folder from the template, and then applies the file and
 * property overrides. host_path maps absolute clock paths into that folder, and the property map
 * starts from fixed stock values that the config and setprop may change.
 */
#include "fakeclock/clock_state.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace fakeclock {

namespace fs = std::filesystem;

namespace {

const std::map<std::string, std::string> STOCK_PROPERTIES = {
    {"ro.product.model", "Zkswe_SSD21X_SPINOR"},
    {"ro.product.board", "swaio"},
    {"ro.hardware", "sstarsoc(flatteneddevicetree)"},
    {"ro.build.version.release", "4.4"},
};

// mkdtemp fills in the XXXXXX in place inside pattern's buffer, so the returned path names the
// folder it created.
fs::path make_own_folder() {
  std::string pattern = (fs::temp_directory_path() / "fakeclock-state-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a state folder");
  return pattern;
}

}  // namespace

// Only a reference to config is kept, so the Json must outlive the state.
ClockState::ClockState(const Json& config) : config_(config), properties_(STOCK_PROPERTIES) {
  if (config.contains("state")) {
    folder_ = config["state"].get<std::string>();
  } else {
    folder_ = make_own_folder();
    own_folder_ = true;
  }
  fs::create_directories(folder_);
  // A folder with any content is used as it stands, so a reused state keeps its earlier changes.
  if (fs::is_empty(folder_)) {
    fs::copy(FAKECLOCK_TEMPLATE, folder_, fs::copy_options::recursive);
  }
  Json files = config.value("files", Json::object());
  for (const auto& [path, content] : files.items()) {
    std::optional<fs::path> file = host_path(path);
    if (!file) throw std::runtime_error("bad clock path in files: " + path);
    // A null content removes the file; a string replaces it whole, and any missing parent folders
    // are created first.
    if (content.is_null()) {
      fs::remove(*file);
    } else {
      fs::create_directories(file->parent_path());
      std::ofstream(*file, std::ios::binary | std::ios::trunc) << content.get<std::string>();
    }
  }
  Json properties = config.value("properties", Json::object());
  for (const auto& [name, value] : properties.items()) {
    if (value.is_null()) {
      properties_.erase(name);
    } else {
      properties_[name] = value.get<std::string>();
    }
  }
}

ClockState::~ClockState() { remove_own_folder(); }

void ClockState::remove_own_folder() noexcept {
  std::error_code ignored;
  if (own_folder_) fs::remove_all(folder_, ignored);
}

std::optional<fs::path> ClockState::host_path(std::string_view clock_path) const {
  fs::path path(clock_path);
  if (!path.is_absolute()) return std::nullopt;
  // Normalising resolves inner .. parts, so /data/../tmp/x becomes tmp/x under the folder; any ..
  // still left is refused.
  fs::path relative = path.lexically_normal().relative_path();
  for (const fs::path& part : relative) {
    if (part == "..") return std::nullopt;
  }
  return folder_ / relative;
}

std::string ClockState::property(const std::string& name) const {
  auto found = properties_.find(name);
  return found == properties_.end() ? std::string() : found->second;
}

void ClockState::set_property(const std::string& name, const std::string& value) {
  properties_[name] = value;
}

}  // namespace fakeclock

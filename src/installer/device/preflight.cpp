// Device::preflight: the clock's system libraries, fetched and read on this computer.
#include <deque>
#include <map>

#include "common/errors.h"
#include "device/device.h"
#include "formats/elf_symbols.h"

namespace tavimor {

namespace {

// Where the clock keeps shared libraries, searched in this order.
constexpr std::array<std::string_view, 3> LIBRARY_FOLDERS = {"/lib/", "/usr/lib/", "/res/lib/"};
// What the clock-side programs link against besides the bundle's own needs; fetched when present.
constexpr std::array<std::string_view, 4> SYSTEM_LIBRARIES = {"libc.so.6", "libm.so.6",
                                                              "libdl.so.2", "libpthread.so.0"};

[[noreturn]] void cannot_run() {
  throw InvalidArgument("Clock libraries cannot run the app bundle");
}

// Library names come from ELF files and go into a command line: plain file names only.
bool plain_library_name(const std::string& name) {
  return !name.empty() && name[0] != '.' && name.size() <= 128 &&
         name.find_first_not_of(
             "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._+-") ==
             std::string::npos;
}

}  // namespace

std::set<std::string> Device::preflight(const std::filesystem::path& bundle,
                                        [[maybe_unused]] const Json& manifest) {
  std::filesystem::path app = bundle / "lib" / "libzkgui.so";
  std::filesystem::path fetched = work_root_ / "clock-libraries";
  std::filesystem::remove_all(fetched);
  std::filesystem::create_directories(fetched);

  std::deque<std::pair<std::string, bool>> wanted;  // name, whether the app needs it
  for (const std::string& name : needed_libraries(app)) wanted.emplace_back(name, true);
  for (std::string_view name : SYSTEM_LIBRARIES) wanted.emplace_back(name, false);

  std::map<std::string, bool> found;
  std::set<std::string> exports;
  while (!wanted.empty()) {
    auto [name, required] = wanted.front();
    wanted.pop_front();
    if (auto seen = found.find(name); seen != found.end()) {
      if (required && !seen->second) cannot_run();
      continue;
    }
    if (!plain_library_name(name)) cannot_run();
    std::optional<std::string> remote;
    for (std::string_view folder : LIBRARY_FOLDERS) {
      std::string candidate = std::string(folder) + name;
      if (shell("test -f " + candidate, false).returncode == 0) {
        remote = candidate;
        break;
      }
    }
    found[name] = remote.has_value();
    if (!remote) {
      if (required) cannot_run();
      continue;
    }
    std::filesystem::path local = fetched / name;
    command({"pull", *remote, local.string()});
    exports.merge(symbols(local, false));
    for (const std::string& next : needed_libraries(local)) wanted.emplace_back(next, required);
  }
  for (const std::string& symbol : symbols(app, true)) {
    if (!exports.contains(symbol)) cannot_run();
  }
  return exports;
}

}  // namespace tavimor

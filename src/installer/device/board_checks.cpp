/*
 * Checks a clock before the installer uses it, and throws at the first check that fails. Both
 * connect overloads open a device and then run check_board, which compares shell output with fixed
 * expectations. active_safe reads the active configuration and asks the app's HTTP status only
 * when the configuration is one of the app's own slots. check_upgrader hashes a pulled copy of the
 * manufacturer upgrader.
 */
#include "device/board_checks.h"

#include <array>
#include <chrono>
#include <utility>

#include "common/errors.h"
#include "common/sha256.h"
#include "device/bundle.h"
#include "device/child_process.h"
#include "device/device_constants.h"
#include "device/device_error.h"
#include "device/slot_config.h"
#include "net/address.h"
#include "net/local_request.h"

namespace tavimor {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 3> BOARD = {{
    {"ro.product.model", "Zkswe_SSD21X_SPINOR"},
    {"ro.product.board", "swaio"},
    {"ro.hardware", "sstarsoc(flatteneddevicetree)"},
}};
constexpr char DEVICE_NODES[] =
    "test -e /dev/spidev0.0 && test -e /dev/ttyS1 && test -e /dev/input/event67 && "
    "test -e /dev/input/event68";
constexpr char RES_PARTITION[] = "00800000 00010000 \"res\"";
constexpr char MANUFACTURER_TITLE[] = "<title>Ulanzi Clock";
constexpr std::array<std::string_view, 3> UPGRADER_FOLDERS = {"/lib/", "/res/lib/", "/usr/lib/"};
constexpr std::chrono::seconds PROGRAM_CONNECT_TIMEOUT{20};
constexpr double STATUS_TIMEOUT = 3.0;

// Strips whitespace at both ends so a trailing newline from getprop does not spoil the comparison;
// text made only of spaces becomes empty.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view SPACE = " \t\r\n\v\f";
  std::size_t start = text.find_first_not_of(SPACE);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(SPACE) - start + 1);
}

void check_board(Device& device) {
  for (const auto& [property, expected] : BOARD) {
    if (trimmed(device.shell("getprop " + std::string(property)).stdout) != expected) {
      throw InvalidArgument("Unrecognized TC002 board");
    }
  }
  // The output is unused; a missing node makes the && chain exit non-zero, and the command's own
  // failure stops the check.
  device.shell(DEVICE_NODES);
  if (device.shell("cat /proc/mtd").stdout.find(RES_PARTITION) == std::string::npos) {
    throw InvalidArgument("Unsupported resource partition");
  }
  if (device.shell("cat /res/ui/web/uclockInfo.html").stdout.find(MANUFACTURER_TITLE) ==
      std::string::npos) {
    throw InvalidArgument("Unrecognized manufacturer application");
  }
}

// Anything but absent, null, false, 0 or empty.
bool holds_true(const Json& value) {
  if (value.is_null()) return false;
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  // Strings, arrays and objects are true when they are not empty, so the text "false" counts as
  // true; numbers are true unless they are zero.
  if (value.is_string() || value.is_array() || value.is_object()) return !value.empty();
  return true;
}

// A missing key compares as null and fails, so both keys must hold exactly these strings.
bool stock_config(const Json& config) {
  return config.value("startupLibPath", Json()) == Json("/res/lib/libzkgui.so") &&
         config.value("resPath", Json()) == Json("/res/ui/");
}

}  // namespace

std::shared_ptr<Device> connect(std::string_view address, NativeTransport& adb) {
  std::shared_ptr<NativeDevice> device = adb.device(address);
  if (!device->reconnect()) throw DeviceError("Clock connection unavailable");
  check_board(*device);
  return device;
}

std::shared_ptr<Device> connect(std::string_view address, const std::filesystem::path& program,
                                const std::filesystem::path& work_root) {
  auto device = std::make_shared<Device>(address, program.string(), work_root);
  // The connect command is given the serial, which is the checked private address with its port; a
  // zero exit is required, and a crash gives -1.
  if (run_child(program, {"connect", device->serial()}, PROGRAM_CONNECT_TIMEOUT).status != 0) {
    throw DeviceError("Clock connection unavailable");
  }
  check_board(*device);
  return device;
}

void active_safe(Device& device) {
  std::optional<std::string> text = device.active_config();
  if (!text) return;
  std::optional<Json> config = parse_json(*text);
  if (!config || !config->is_object()) throw InvalidArgument("Unknown Tavimor slot configuration");
  if (stock_config(*config)) return;
  // config is already known to be an object, so own_config can only be false because slot_config
  // threw; calling slot_config again lets that InvalidArgument reach the caller.
  if (!own_config(*text)) slot_config(*config);

  Json app = status(device.ip());
  const std::string refusal = "Wait until Tavimor has no critical alarm";
  if (!app.is_object()) throw InvalidArgument(refusal);
  // A missing alarm becomes an empty object, which has no critical entry and so passes; an alarm
  // that is not an object is refused.
  Json alarm = app.value("alarm", Json::object());
  if (!alarm.is_object()) throw InvalidArgument(refusal);
  // With null as the default, a missing target or mode never matches.
  if (app.value("target", Json()) != Json("tc002") || app.value("mode", Json()) != Json("live") ||
      holds_true(alarm.value("critical", Json()))) {
    throw InvalidArgument(refusal);
  }
}

void check_upgrader(Device& device, const std::filesystem::path& work_folder) {
  for (std::string_view folder : UPGRADER_FOLDERS) {
    std::string remote = std::string(folder) + "libzkupgrade.so";
    // A non-zero status only means there is no file in this folder; the first folder that has one
    // decides, even when its copy fails the digest.
    if (device.shell("test -f " + remote, false).returncode != 0) continue;
    std::filesystem::path local = work_folder / "manufacturer-upgrader.so";
    device.command({"pull", remote, local.string()});
    if (sha256_file(local) != UPGRADER_SHA) {
      throw InvalidArgument(
          "This manufacturer upgrade version has not been verified. Installation stopped before "
          "writing.");
    }
    return;
  }
  throw InvalidArgument("Manufacturer upgrade library missing");
}

Json status(std::string_view address) {
  LocalRequest request;
  request.ip = private_ip(address);
  request.port = 8080;
  request.path = "/api/status";
  request.timeout = STATUS_TIMEOUT;
  std::optional<Json> answer = parse_json(local_request(request));
  if (!answer) throw InvalidArgument("Unexpected clock response");
  return *answer;
}

std::string sha(std::string_view bytes) { return sha256_hex(bytes); }

}  // namespace tavimor

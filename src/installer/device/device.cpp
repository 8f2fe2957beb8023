/*
 * Runs commands on a clock through the debug-bridge program, addressed by the serial built from
 * the private address. command accepts only a shell line or a pull or push. shell appends an echo
 * of $? and reads the command's status back from the output, and active_config reads the live
 * configuration through shell.
 */
#include "device/device.h"

#include <chrono>

#include "device/child_process.h"
#include "device/device_error.h"
#include "net/address.h"

namespace tavimor {

namespace {

using std::chrono::seconds;

constexpr seconds PROGRAM_SHELL_TIMEOUT{45};
constexpr seconds PROGRAM_TRANSFER_TIMEOUT{300};
// Printed after the command line so the status survives a transport that reports none.
constexpr std::string_view STATUS_MARKER = "__tavimor_status=";

// The status line ends the output: the marker, decimal digits, a line end (maybe CR LF).
std::optional<int> split_status(std::string& output) {
  std::size_t end = output.size();
  if (end > 0 && output[end - 1] == '\n') --end;
  if (end > 0 && output[end - 1] == '\r') --end;
  std::size_t digits = end;
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(output[digits - 1]))) --digits;
  // Example: for "ok\n__tavimor_status=2\r\n" the CR LF is dropped, the digit 2 after the marker
  // is taken, 2 is returned and "ok\n" is left. No digits, more than three digits, or no marker
  // before them gives an empty result.
  if (digits == end || end - digits > 3 || digits < STATUS_MARKER.size()) return std::nullopt;
  std::size_t marker = digits - STATUS_MARKER.size();
  if (std::string_view(output).substr(marker, STATUS_MARKER.size()) != STATUS_MARKER) {
    return std::nullopt;
  }
  int status = std::stoi(output.substr(digits, end - digits));
  output.resize(marker);
  return status;
}

}  // namespace

Device::Device(std::string_view ip, std::string adb, std::filesystem::path work_root)
    : ip_(private_ip(ip)),
      adb_(std::move(adb)),
      serial_(ip_ + ":5555"),
      work_root_(std::move(work_root)) {}

CommandResult Device::command(const std::vector<std::string>& args, bool check) {
  bool shell_form = args.size() == 2 && args[0] == "shell";
  bool transfer_form = args.size() == 3 && (args[0] == "pull" || args[0] == "push");
  if (!shell_form && !transfer_form) throw DeviceError("Unsupported clock command");
  std::vector<std::string> arguments = {"-s", serial_};
  arguments.insert(arguments.end(), args.begin(), args.end());
  ChildResult child =
      run_child(adb_, arguments, shell_form ? PROGRAM_SHELL_TIMEOUT : PROGRAM_TRANSFER_TIMEOUT);
  if (check && child.status != 0) throw DeviceError("Clock command failed");
  // A crash status of -1 becomes 1, so every failure returns a positive code.
  return {args, child.status == 0 ? 0 : (child.status > 0 ? child.status : 1), child.out,
          child.err};
}

CommandResult Device::shell(std::string_view line, bool check) {
  std::string wrapped = std::string(line) + "\necho " + std::string(STATUS_MARKER) + "$?";
  // The bridge call itself must succeed; check applies only to the line's own status, read from
  // the marker.
  CommandResult result = command({"shell", wrapped}, true);
  std::optional<int> status = split_status(result.stdout);
  if (!status) throw DeviceError("Clock command status missing");
  if (check && *status != 0) throw DeviceError("Clock command failed");
  // The returned result shows the line without the echo, and stderr is dropped.
  return {{"shell", std::string(line)}, *status, std::move(result.stdout), {}};
}

std::optional<std::string> Device::active_config() {
  // Any non-zero status from test, not only 1, means there is no configuration.
  if (shell("test -f /tmp/EasyUI.cfg", false).returncode != 0) return std::nullopt;
  return shell("cat /tmp/EasyUI.cfg").stdout;
}

}  // namespace tavimor

// The device handle: every clock operation runs through one. The base class reaches the clock
// through the manufacturer's debug-bridge program; NativeDevice replaces only `command`.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_forms.h"
#include "device/command_result.h"

namespace tavimor {

// The `adb` value of a device that speaks the protocol itself instead of running a program.
inline constexpr char NATIVE_TCP[] = "native-tcp";

class Device {
 public:
  // A handle for the clock at ip (checked with private_ip; fails with InvalidArgument) reached
  // through the debug-bridge program at `adb`. work_root holds the helper's files.
  Device(std::string_view ip, std::string adb, std::filesystem::path work_root);
  virtual ~Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  const std::string& ip() const { return ip_; }
  const std::string& adb() const { return adb_; }
  // What the program's connect command takes for this clock: address:5555.
  const std::string& serial() const { return serial_; }
  const std::filesystem::path& work_root() const { return work_root_; }

  // One of ("shell", line), ("pull", remote, local) or ("push", local, remote), run by the
  // program. With check, a non-zero exit fails with DeviceError; without, it is returned. A
  // program that cannot start or times out fails with DeviceError either way.
  virtual CommandResult command(const std::vector<std::string>& args, bool check = true);

  // Runs one command line on the clock and learns its exit status. With check, a non-zero status
  // fails with DeviceError; without, it is returned. stdout is the output, unchanged. A transport
  // failure always fails the call, so that it is never taken for the command's own status.
  CommandResult shell(std::string_view line, bool check = true);

  // The configuration in effect (the text of /tmp/EasyUI.cfg), or none when there is none.
  // Fails with DeviceError.
  std::optional<std::string> active_config();

  // Fetches the clock's system libraries that the bundle and the clock-side programs link against
  // and returns the dynamic symbols they export, in provision naming. Fails with InvalidArgument
  // "Clock libraries cannot run the app bundle" when a library is missing or a symbol the bundle
  // needs is not exported, and with DeviceError or the ELF reader's failure on the way.
  std::set<std::string> preflight(const std::filesystem::path& bundle, const Json& manifest);

 private:
  std::string ip_;
  std::string adb_;
  std::string serial_;
  std::filesystem::path work_root_;
};

}  // namespace tavimor

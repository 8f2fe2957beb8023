/*
 * Connects a Device to the clock's ADB daemon through a StockAdbClient, created on first use and
 * kept in client_. client() opens the connection and runs the handshake when there is none.
 * command() maps shell, pull and push argument lists onto the client. On any failure, command()
 * drops the connection so the next call opens a fresh one. ADB errors reach callers as DeviceError
 * messages.
 */
#include "adb/native_device.h"

#include "adb/adb_error.h"
#include "device/device_error.h"

namespace tavimor {

namespace {

using std::chrono::seconds;

constexpr int ADB_PORT = 5555;
constexpr char BANNER[] = "tavimor-installer";
constexpr seconds TRANSPORT_TIMEOUT{5};
constexpr seconds AUTH_TIMEOUT{2};
constexpr seconds HANDSHAKE_READ_TIMEOUT{5};
constexpr seconds SHELL_TIMEOUT{45};
constexpr seconds SHELL_READ_TIMEOUT{10};
constexpr seconds TRANSFER_READ_TIMEOUT{45};

}  // namespace

NativeDevice::NativeDevice(std::string_view ip, std::filesystem::path workspace)
    : Device(ip, NATIVE_TCP, std::move(workspace)) {}

adb::StockAdbClient& NativeDevice::client() {
  if (client_) return *client_;
  try {
    auto client = std::make_unique<adb::StockAdbClient>(ip(), ADB_PORT, BANNER, TRANSPORT_TIMEOUT);
    // client_ is set only after connect succeeds, so a failed handshake leaves it empty and the
    // next call tries again.
    client->connect(AUTH_TIMEOUT, HANDSHAKE_READ_TIMEOUT);
    client_ = std::move(client);
  } catch (const adb::AdbError&) {
    throw DeviceError("Clock connection unavailable");
  }
  return *client_;
}

bool NativeDevice::reconnect() noexcept {
  // With client_ already set, this returns true at once. Any exception gives false.
  try {
    client();
    return true;
  } catch (...) {
    return false;
  }
}

void NativeDevice::close() noexcept { client_.reset(); }

CommandResult NativeDevice::command(const std::vector<std::string>& args, bool check) {
  // Called outside the try, so a connection failure propagates as DeviceError whatever check is.
  adb::StockAdbClient& connection = client();
  CommandResult result{args};
  try {
    if (args.size() == 2 && args[0] == "shell") {
      result.stdout = connection.shell(args[1], SHELL_TIMEOUT, SHELL_READ_TIMEOUT);
    } else if (args.size() == 3 && args[0] == "pull") {
      connection.pull(args[1], args[2], TRANSFER_READ_TIMEOUT);
    } else if (args.size() == 3 && args[0] == "push") {
      connection.push(args[1], args[2], TRANSFER_READ_TIMEOUT);
    } else {
      throw DeviceError("unsupported command");
    }
    return result;
  } catch (const std::exception&) {
    close();
    if (check) throw DeviceError("Clock transfer failed; check its connection");
    return {args, 1, "", "Clock transfer failed"};
  }
}

}  // namespace tavimor

// A device handle whose commands travel over our own ADB client to the clock's daemon on port
// 5555. The connection opens when first needed and is dropped after any failure.
#pragma once

#include <filesystem>
#include <memory>

#include "adb/stock_adb_client.h"
#include "device/device.h"

namespace tavimor {

class NativeDevice : public Device {
 public:
  // A handle without a connection; ip must be private (fails with InvalidArgument).
  NativeDevice(std::string_view ip, std::filesystem::path workspace);

  // The open connection, opened (CNXN handshake) when there is none. Fails with DeviceError
  // "Clock connection unavailable" when the clock is unreachable, the handshake fails or the
  // daemon demands authentication.
  adb::StockAdbClient& client();
  // True when a connection is open (at once, without network traffic) or could be opened.
  bool reconnect() noexcept;
  // Closes the connection, if any.
  void close() noexcept;

  // ("shell", line), ("pull", remote, local) or ("push", local, remote) over the connection.
  // A failed connection fails with "Clock connection unavailable" whatever check says. A failed
  // or refused command drops the connection, then fails with DeviceError "Clock transfer failed;
  // check its connection" or, without check, returns returncode 1 and stderr "Clock transfer
  // failed". A shell command reports 0 once its transfer completes, whatever its exit status.
  CommandResult command(const std::vector<std::string>& args, bool check = true) override;

 private:
  std::unique_ptr<adb::StockAdbClient> client_;
};

}  // namespace tavimor

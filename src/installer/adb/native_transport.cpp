/*
 * Keeps one shared NativeDevice per address as private_ip returns it, created on first request.
 * close() drops every connection and empties the map.
 */
#include "adb/native_transport.h"

#include "net/address.h"

namespace tavimor {

NativeTransport::NativeTransport(std::filesystem::path workspace)
    : workspace_(std::move(workspace)) {}

std::shared_ptr<NativeDevice> NativeTransport::device(std::string_view address) {
  std::string ip = private_ip(address);
  // operator[] inserts an empty pointer for a new ip, which the next line fills. A known ip
  // returns the stored device.
  auto& device = devices_[ip];
  if (!device) device = std::make_shared<NativeDevice>(ip, workspace_);
  return device;
}

void NativeTransport::close() noexcept {
  for (auto& [ip, device] : devices_) device->close();
  devices_.clear();
}

}  // namespace tavimor

// The registry of clock connections for one workspace: at most one NativeDevice per address.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "adb/native_device.h"

namespace tavimor {

class NativeTransport {
 public:
  // An empty registry whose devices keep their helper files in the workspace.
  explicit NativeTransport(std::filesystem::path workspace = {});

  // The device for the address, created on first request and the same object (with its open
  // connection) afterwards. Fails with InvalidArgument for an address that is not private.
  std::shared_ptr<NativeDevice> device(std::string_view address);
  // Closes every device's connection and forgets the devices.
  void close() noexcept;

  const std::filesystem::path& workspace() const { return workspace_; }

 private:
  std::filesystem::path workspace_;
  std::map<std::string, std::shared_ptr<NativeDevice>> devices_;
};

}  // namespace tavimor

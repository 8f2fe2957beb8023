// The prepared tools an installation works with.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "adb/native_transport.h"

namespace tavimor {

// A map with the single entry "mksquashfs" (the packer program), or the folder holding the
// manufacturer's packer files.
using Packers = std::variant<std::map<std::string, std::filesystem::path>, std::filesystem::path>;

struct ToolSet {
  // The native transport on the desktop, or the path of the manufacturer's debug-bridge program.
  std::variant<std::shared_ptr<NativeTransport>, std::filesystem::path> adb;
  Packers packers;
};

}  // namespace tavimor

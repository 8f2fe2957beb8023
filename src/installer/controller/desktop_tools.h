// Where the desktop program finds its filesystem packer.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "common/host_platform.h"
#include "tools/tool_set.h"

namespace tavimor {

struct PackerSources {
  std::filesystem::path packaged_tools;  // the folder "tools" beside the payload folder
  Platform platform = HOST_PLATFORM;
  bool development_tree = false;  // running out of a build tree rather than a package
  std::function<std::optional<std::filesystem::path>(std::string_view)> find_program;
  std::function<std::filesystem::path()> download_packers;  // Windows: the manufacturer's packers
};

// The first that applies: the packaged mksquashfs (mksquashfs.exe on Windows); on Windows the
// downloaded packer folder; in a development tree mksquashfs from the search path. Otherwise fails
// with "The desktop package is missing its filesystem tool"; a download fails with its own failure.
Packers choose_packers(const PackerSources& sources);

}  // namespace tavimor

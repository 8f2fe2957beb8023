// A copy of the built development payload that a test may change, and a wait for an action's end.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "controller/installer.h"
#include "support/files.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace tavimor::test {

inline std::filesystem::path built_payload() {
  return std::filesystem::path(bin_dir()) / "payload";
}

// Copies the built payload into folder/payload and returns that folder.
inline std::filesystem::path copy_payload(const std::filesystem::path& folder) {
  const std::filesystem::path root = folder / "payload";
  std::filesystem::copy(built_payload(), root, std::filesystem::copy_options::recursive);
  return root;
}

inline std::string read_manifest_text(const std::filesystem::path& root) {
  return read_file(root / "package.json");
}

// Waits until no action runs; fails the test after ten seconds.
inline InstallerState wait_idle(const Installer& installer) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (installer.snapshot().busy) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "action did not end";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return installer.snapshot();
}

}  // namespace tavimor::test

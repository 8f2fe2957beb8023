// Acquisition of the manufacturer's Windows tools: pinned downloads, then only the needed files.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/report.h"
#include "tools/download.h"
#include "tools/tool_set.h"

namespace tavimor {

// Where the two archives come from and what they must hash to.
struct ToolSources {
  std::string ide_url;
  std::string ide_sha;
  std::string inno_url;
  std::string inno_sha;
  DownloadOptions download;
  // Program (and leading arguments) that runs innoextract.exe; empty runs it directly. Tests run a
  // stand-in script through an interpreter here.
  std::vector<std::string> launcher;
  std::chrono::milliseconds timeout = std::chrono::seconds(180);
};

// The pinned addresses and digests of this build.
ToolSources pinned_tool_sources();

// Downloads (or reuses) both archives in directory, unpacks innoextract and the IDE's setup
// program, takes the debug-bridge program and the IDE's editor plug-in out of the setup program
// with innoextract, and writes the packer files from the plug-in into directory/packers. Reports
// "download" while downloading and "extracting_tools" before innoextract runs. Returns adb.exe's
// path and the packers folder. Fails with the failures of download and extract, with
// std::runtime_error for innoextract or a packer missing from the plug-in, and with
// "Manufacturer ADB tool missing".
ToolSet prepare(const std::filesystem::path& directory, const Report& report = {},
                const ToolSources& sources = pinned_tool_sources());

}  // namespace tavimor

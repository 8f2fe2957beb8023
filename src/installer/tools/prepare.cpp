/*
 * Builds the manufacturer's tool set from two pinned archives. pinned_tool_sources composes their
 * addresses and digests from the build settings. prepare downloads both, unpacks innoextract and
 * the setup program, runs innoextract to pull four files out of the setup program, then copies the
 * packer files from the editor plug-in into a packers folder. The steps depend on one another in
 * this order, and each step fails by throwing, so nothing after it runs.
 */
#include "tools/prepare.h"

#include <array>
#include <string_view>

#include "common/errors.h"
#include "tavimor/build_settings.h"
#include "tools/child_process.h"
#include "tools/extract.h"
#include "tools/zip_archive.h"

namespace tavimor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view IDE_PATH =
    "/14731609/0/0/ABUIABBPGAAglMLczgYo0Mjk3AU.zip"
    "?f=flythings-ide-win32-win32-x86-zkswe-setup.zip&v=1775706403";
constexpr std::string_view INNO_PATH =
    "/innoextract/files/innoextract-1.9/innoextract-1.9-windows.zip";
constexpr std::string_view SETUP = "flythings-ide-win32-win32-x86-zkswe-setup.exe";
constexpr std::string_view PLUGIN = "app/bin/plugins/com.zkswe.ide.editor_2.0.0.202604031130.jar";
constexpr std::string_view ADB = "app/sdk/platform-tools/adb/";
// The packer files that prepare copies out of the plug-in's bundle/bin folder.
constexpr std::array<std::string_view, 8> PACKERS = {
    "zkswe_mkimg.exe", "fsimg.exe",     "cygwin1.dll",   "cyggcc_s-1.dll",
    "cyglz4-1.dll",    "cyglzma-5.dll", "cyglzo2-2.dll", "cygz.dll"};

}  // namespace

ToolSources pinned_tool_sources() {
  ToolSources sources;
  sources.ide_url = std::string("https://") + settings::IDE_HOST + std::string(IDE_PATH);
  sources.ide_sha = settings::IDE_SHA;
  sources.inno_url = std::string("https://") + settings::INNOEXTRACT_HOST + std::string(INNO_PATH);
  sources.inno_sha = settings::INNOEXTRACT_SHA;
  return sources;
}

ToolSet prepare(const fs::path& directory, const Report& report, const ToolSources& sources) {
  const fs::path root = fs::absolute(directory);
  fs::create_directories(root);
  const fs::path ide = download(sources.ide_url, root / "flythings-ide.zip", sources.ide_sha,
                                report, sources.download);
  const fs::path inno = download(sources.inno_url, root / "innoextract.zip", sources.inno_sha,
                                 report, sources.download);
  // innoextract's archive is unpacked whole; from the IDE archive only the setup program is taken.
  extract(inno, root / "innoextract");
  extract(ide, root / "ide", std::set<std::string>{std::string(SETUP)});

  // Paths inside the setup program that innoextract is told to extract; the plug-in is read below
  // and adb.exe is returned.
  const std::array<std::string, 4> selected = {std::string(PLUGIN), std::string(ADB) + "adb.exe",
                                               std::string(ADB) + "AdbWinApi.dll",
                                               std::string(ADB) + "AdbWinUsbApi.dll"};
  if (report) report("extracting_tools", Json());

  fs::path program = root / "innoextract" / "innoextract.exe";
  std::vector<std::string> arguments(sources.launcher.begin(), sources.launcher.end());
  // A launcher goes in front of innoextract.exe. With launcher {"L", "-x"}, program becomes "L"
  // and the arguments begin {"-x", ".../innoextract.exe", "--silent", ...}.
  if (!arguments.empty()) {
    arguments.push_back(program.string());
    program = arguments.front();
    arguments.erase(arguments.begin());
  }
  for (const char* option : {"--silent", "--extract", "--output-dir"}) arguments.push_back(option);
  arguments.push_back((root / "vendor").string());
  for (const std::string& name : selected) {
    arguments.push_back("--include");
    // make_preferred turns each '/' into the platform's preferred separator, a backslash on
    // Windows.
    arguments.push_back(fs::path(name).make_preferred().string());
  }
  arguments.push_back((root / "ide" / SETUP).string());
  // Throws on a failure to start, a non-zero exit or a timeout, so the plug-in is read only after
  // a clean run.
  run_program(program, arguments, sources.timeout);

  // The plug-in is itself a zip archive; locate throws for any packer it lacks.
  const ZipArchive plugin(root / "vendor" / PLUGIN);
  const fs::path packers = root / "packers";
  // create_directory is enough here because root was created above.
  fs::create_directory(packers);
  for (std::string_view name : PACKERS) {
    plugin.write_member(plugin.locate("bundle/bin/" + std::string(name)), packers / name);
  }

  const fs::path adb = root / "vendor" / ADB / "adb.exe";
  // innoextract's success alone is not taken as proof that the debug-bridge program was written.
  if (!fs::is_regular_file(adb)) throw InvalidArgument("Manufacturer ADB tool missing");
  return ToolSet{adb, packers};
}

}  // namespace tavimor

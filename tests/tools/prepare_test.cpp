/*
 * Tests prepare(), which downloads an IDE archive and an extractor archive from the loopback
 * server. It then unpacks only the packer files and the debug-bridge files into a tools folder and
 * returns their locations in a ToolSet. The extractor here is a Python script run through the
 * launcher set in ToolSources. The IDE archive nests a setup zip, which in turn nests a plug-in
 * jar holding the packers. Reports are recorded as step names, so tests can check their order and
 * see which steps a second run skips.
 */
#include "tools/prepare.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "common/sha256.h"
#include "tool_fixtures.h"

namespace tavimor {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;

// Each packer is stored with its own name as its contents, so reading it back proves which file
// landed where.
const char* const PACKERS[] = {"zkswe_mkimg.exe", "fsimg.exe",    "cygwin1.dll",
                               "cyggcc_s-1.dll",  "cyglz4-1.dll", "cyglzma-5.dll",
                               "cyglzo2-2.dll",   "cygz.dll"};
// Folder prefix of the debug-bridge files inside the setup; the returned adb path keeps this
// prefix under vendor.
const std::string ADB = "app/sdk/platform-tools/adb/";

Json member(const std::string& name, const std::string& data) {
  return {{"name", name}, {"data", data}};
}

// An IDE archive whose setup program (a zip here, unpacked by the stand-in) holds the plug-in.
Json ide_archive(bool with_adb) {
  // Builds three nested levels: the outer archive, a setup member that is itself a zip, and a jar
  // inside it holding the packers under bundle/bin.
  Json plugin = Json::array({member("META-INF/MANIFEST.MF", "plug-in")});
  for (const char* name : PACKERS)
    plugin.push_back(member(std::string("bundle/bin/") + name, name));
  Json setup = Json::array();
  setup.push_back(
      {{"name", "app/bin/plugins/com.zkswe.ide.editor_2.0.0.202604031130.jar"}, {"zip", plugin}});
  // Only adb.exe depends on the flag; the two DLLs are present either way.
  if (with_adb) setup.push_back(member(ADB + "adb.exe", "adb"));
  setup.push_back(member(ADB + "AdbWinApi.dll", "api"));
  setup.push_back(member(ADB + "AdbWinUsbApi.dll", "usb"));
  // eclipse.exe and readme.txt are present so the test can show that prepare takes only the files
  // it needs.
  setup.push_back(member("app/eclipse.exe", "not selected"));
  return Json::array({{{"name", "flythings-ide-win32-win32-x86-zkswe-setup.exe"}, {"zip", setup}},
                      member("readme.txt", "not selected")});
}

class PrepareTest : public ::testing::Test {
 protected:
  // Archives are built once for the suite; each test gets a fresh tools folder, but the served
  // files are shared.
  static void SetUpTestSuite() {
    setenv("NO_PROXY", "127.0.0.1", 1);
    server_ = new test::HttpsServer();
    const std::string script = read_file(test::source_dir() / "tests/tools/fake_innoextract.py");
    test::make_zip(
        server_->files() / "inno.zip",
        Json::array({member("innoextract.exe", script), member("license.txt", "x")}).dump());
    test::make_zip(server_->files() / "ide.zip", ide_archive(true).dump());
    test::make_zip(server_->files() / "ide-without-adb.zip", ide_archive(false).dump());
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  // Digests are read from the very files the server serves, so they match; a python3 launcher is
  // set so the extractor script can run.
  ToolSources sources(const std::string& ide) const {
    ToolSources s;
    s.ide_url = server_->url("/files/" + ide);
    s.ide_sha = sha256_file(server_->files() / ide);
    s.inno_url = server_->url("/files/inno.zip");
    s.inno_sha = sha256_file(server_->files() / "inno.zip");
    s.download.ca_file = server_->ca_file();
    s.launcher = {"/usr/bin/python3"};
    return s;
  }

  static test::HttpsServer* server_;
  TempDir dir_;
  std::vector<std::string> steps_;
  Report record_ = [this](std::string_view step, const Json&) { steps_.emplace_back(step); };
};

test::HttpsServer* PrepareTest::server_ = nullptr;

TEST_F(PrepareTest, FetchesBothArchivesAndTakesOutOnlyTheNeededTools) {
  const fs::path folder = dir_ / "tools";
  const ToolSet tools = prepare(folder, record_, sources("ide.zip"));

  // adb and packers hold paths in a variant, and std::get throws if the variant holds another
  // alternative.
  EXPECT_EQ(std::get<fs::path>(tools.adb), folder / "vendor" / ADB / "adb.exe");
  EXPECT_EQ(std::get<fs::path>(tools.packers), folder / "packers");
  for (const char* name : PACKERS) EXPECT_EQ(read_file(folder / "packers" / name), name);
  EXPECT_TRUE(fs::exists(folder / "vendor" / ADB / "AdbWinUsbApi.dll"));
  EXPECT_FALSE(fs::exists(folder / "vendor/app/eclipse.exe"));
  EXPECT_FALSE(fs::exists(folder / "ide/readme.txt"));
  EXPECT_TRUE(fs::exists(folder / "innoextract/license.txt"));
  // Two downloads, then one extraction step.
  EXPECT_EQ(steps_, (std::vector<std::string>{"download", "download", "extracting_tools"}));

  // Both archives present and matching: no request, and only the extraction is reported.
  const std::size_t requests = server_->requests().size();
  steps_.clear();
  // The second run uses the same folder, where both archives are already present.
  prepare(folder, record_, sources("ide.zip"));
  EXPECT_EQ(server_->requests().size(), requests);
  EXPECT_EQ(steps_, std::vector<std::string>{"extracting_tools"});
}

TEST_F(PrepareTest, SetupWithoutTheDebugBridgeFailsAfterThePackersAreWritten) {
  const fs::path folder = dir_ / "tools";
  try {
    prepare(folder, record_, sources("ide-without-adb.zip"));
    FAIL() << "prepared without adb.exe";
  } catch (const InvalidArgument& error) {
    EXPECT_STREQ(error.what(), "Manufacturer ADB tool missing");
  }
  // The packers are written before the bridge check, so they are on disk even though prepare
  // threw.
  EXPECT_EQ(read_file(folder / "packers/cygz.dll"), "cygz.dll");
}

TEST_F(PrepareTest, FailingInnoextractFailsTheStep) {
  ToolSources broken = sources("ide.zip");
  // /bin/false exits with a failure status, so the extraction step throws after it has been
  // reported.
  broken.launcher = {"/bin/false"};
  EXPECT_THROW(prepare(dir_ / "tools", record_, broken), std::runtime_error);
  EXPECT_EQ(steps_.back(), "extracting_tools");
}

}  // namespace
}  // namespace tavimor

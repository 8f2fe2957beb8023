// Device::preflight against a fake clock whose /lib holds the cross toolchain's ARM libraries.
#include <gtest/gtest.h>

#include "adb/native_transport.h"
#include "common/errors.h"
#include "formats/elf_symbols.h"
#include "support/fake_clock.h"
#include "support/process.h"

namespace tavimor {
namespace {

namespace fs = std::filesystem;

fs::path elf_fixture(const std::string& name) {
  return fs::path(test::bin_dir()) / "../fixtures/elf" / name;
}

// A bundle folder whose library is the named fixture.
fs::path bundle_with(const test::TempDir& dir, const std::string& library) {
  fs::path bundle = dir / library;
  fs::create_directories(bundle / "lib");
  fs::copy_file(elf_fixture(library), bundle / "lib/libzkgui.so");
  return bundle;
}

TEST(PreflightLab, ReturnsTheClockLibrariesExportsOrRefusesABundleTheyCannotRun) {
  test::TempDir dir;
  test::FakeClock clock(test::FakeClock::debug("192.168.77.90"));
  NativeTransport transport(dir.path());
  auto device = transport.device(clock.ip());

  std::set<std::string> exports = device->preflight(bundle_with(dir, "libzkgui.so"), Json());
  for (const char* name : {"puts@GLIBC_2.4", "puts", "sqrt@GLIBC_2.4", "dlopen@GLIBC_2.34"}) {
    EXPECT_TRUE(exports.contains(name)) << name;
  }
  // libc's own dependency is fetched too, found by following DT_NEEDED on the clock's copy.
  EXPECT_TRUE(fs::exists(dir / "clock-libraries/ld-linux-armhf.so.3"));

  for (const char* library : {"libzkgui-foreign.so", "libzkgui-unknown.so"}) {
    try {
      device->preflight(bundle_with(dir, library), Json());
      ADD_FAILURE() << library << " was accepted";
    } catch (const InvalidArgument& failure) {
      EXPECT_STREQ(failure.what(), "Clock libraries cannot run the app bundle") << library;
    }
  }
}

}  // namespace
}  // namespace tavimor

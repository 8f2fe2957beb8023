// The real adb client against the fake clock's daemon: proof that the fake speaks the protocol
// our own client is tested against.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "support/fake_clock.h"
#include "support/files.h"
#include "support/process.h"
#include "support/real_adb.h"

namespace tavimor {
namespace {

namespace fs = std::filesystem;

using test::read_file;

TEST(AdbFidelityLab, RealClientRunsShellPushAndPullOfEightMebibytes) {
  test::TempDir dir;
  // The fake daemon's files live under dir/state, so its paths can be compared with local files.
  test::FakeClock clock(test::FakeClock::debug("192.168.77.30", (dir / "state").string()));
  test::RealAdb adb;
  std::string serial = clock.ip() + ":5555";
  test::ProcessResult connected = adb.run({"connect", serial});
  ASSERT_EQ(connected.status, 0) << connected.out << connected.err;
  ASSERT_NE(connected.out.find("connected to"), std::string::npos) << connected.out;

  test::ProcessResult shell =
      adb.run({"-s", serial, "shell", "getprop ro.product.model && test -e /dev/ttyS1; echo $?"});
  EXPECT_EQ(shell.status, 0) << shell.err;
  EXPECT_EQ(shell.out, "Zkswe_SSD21X_SPINOR\n0\n");

  // 8 MiB of pseudo-random bytes from a fixed seed, so every run sends the same content.
  std::string big(8388608, '\0');
  std::mt19937 random(7);
  for (char& byte : big) byte = static_cast<char>(random());
  std::ofstream(dir / "big.bin", std::ios::binary) << big;
  test::ProcessResult push =
      adb.run({"-s", serial, "push", (dir / "big.bin").string(), "/data/big.bin"});
  EXPECT_EQ(push.status, 0) << push.err;
  // The push lands under the state folder at the device path given.
  EXPECT_TRUE(read_file(dir / "state/data/big.bin") == big);

  test::ProcessResult pull =
      adb.run({"-s", serial, "pull", "/dev/block/mtdblock3", (dir / "res.bin").string()});
  EXPECT_EQ(pull.status, 0) << pull.err;
  EXPECT_EQ(fs::file_size(dir / "res.bin"), 8388608u);
  // The pulled file must match the fake's partition byte for byte.
  EXPECT_TRUE(read_file(dir / "res.bin") == read_file(dir / "state/dev/block/mtdblock3"));
}

}  // namespace
}  // namespace tavimor

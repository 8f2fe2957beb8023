// NativeDevice and NativeTransport against the fake clock's daemon, which drops the whole
// connection when a sync stream ends with a bare CLSE.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "adb/adb_error.h"
#include "adb/native_transport.h"
#include "device/device_error.h"
#include "support/fake_clock.h"
#include "support/files.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace tavimor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::FakeClock;

using test::read_file;

// The seed fixes the content, so each round's file is reproducible.
void write_random(const fs::path& path, std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Counts the CNXN lines that the fake daemon logs for each new connection from the installer.
int handshakes(const fs::path& log) {
  std::istringstream lines(read_file(log));
  int count = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line == "5555 CNXN host::tavimor-installer") ++count;
  }
  return count;
}

class NativeDeviceLab : public ::testing::Test {
 protected:
  Json config(const std::string& ip) {
    Json config = FakeClock::debug(ip, (dir_ / "state").string());
    config["log"] = (dir_ / "clock.log").string();
    return config;
  }
  test::TempDir dir_;
  // Declared after dir_, so the folder exists before the transport uses it as its work root.
  NativeTransport transport_{dir_.path()};
};

TEST_F(NativeDeviceLab, PullOfThePartitionYieldsItsEightMebibytes) {
  FakeClock clock(config("192.168.77.20"));
  auto device = transport_.device(clock.ip());
  CommandResult shell = device->command({"shell", "getprop ro.product.board"});
  EXPECT_EQ(shell.returncode, 0);
  EXPECT_EQ(shell.stdout, "swaio\n");
  EXPECT_EQ(shell.stderr, "");

  fs::path local = dir_ / "res.bin";
  CommandResult pull = device->command({"pull", "/dev/block/mtdblock3", local.string()});
  EXPECT_EQ(pull.returncode, 0);
  EXPECT_EQ(fs::file_size(local), 8388608u);
  EXPECT_TRUE(read_file(local) == read_file(dir_ / "state/dev/block/mtdblock3"));
}

TEST_F(NativeDeviceLab, ManyTransfersInARowShareOneConnection) {
  FakeClock clock(config("192.168.77.21"));
  auto device = transport_.device(clock.ip());
  // File sizes grow from 70000 bytes in round 0 to 169000 bytes in round 11, each a fresh random
  // content.
  for (unsigned round = 0; round < 12; ++round) {
    fs::path sent = dir_ / "sent.bin", back = dir_ / "back.bin";
    write_random(sent, 70000 + round * 9000, round);
    device->command({"push", sent.string(), "/data/tavimor-app/file.bin"});
    device->command({"pull", "/data/tavimor-app/file.bin", back.string()});
    EXPECT_TRUE(read_file(sent) == read_file(back)) << round;
    EXPECT_EQ(device->command({"shell", "test -f /data/tavimor-app/file.bin && echo yes"}).stdout,
              "yes\n");
  }
  // A single handshake across 36 commands shows that every transfer reused the first connection.
  EXPECT_EQ(handshakes(dir_ / "clock.log"), 1);
}

TEST_F(NativeDeviceLab, BareCloseOfSyncStreamLosesTheConnectionQuitDoesNot) {
  FakeClock clock(config("192.168.77.22"));
  adb::AdbClient plain(clock.ip(), 5555, "plain", 2000ms);
  plain.connect(2000ms, 2000ms);
  plain.pull("/proc/mtd", dir_ / "mtd", 2000ms);
  // After the plain client's pull, the daemon has dropped the connection, so the next shell fails.
  EXPECT_THROW(plain.shell("getprop ro.hardware", 2000ms, 1000ms), adb::AdbError);

  adb::StockAdbClient stock(clock.ip(), 5555, "stock", 2000ms);
  stock.connect(2000ms, 2000ms);
  stock.pull("/proc/mtd", dir_ / "mtd", 2000ms);
  // The stock client's pull leaves the connection usable, and the shell on it succeeds.
  EXPECT_EQ(stock.shell("getprop ro.hardware", 2000ms, 1000ms), "sstarsoc(flatteneddevicetree)\n");
}

TEST_F(NativeDeviceLab, FailedCommandDropsTheConnectionAndTheNextOpensANewOne) {
  FakeClock clock(config("192.168.77.23"));
  auto device = transport_.device(clock.ip());
  std::string local = (dir_ / "missing.bin").string();
  try {
    device->command({"pull", "/data/missing.bin", local});
    ADD_FAILURE() << "pull of a missing file succeeded";
  } catch (const DeviceError& failure) {
    EXPECT_STREQ(failure.what(), "Clock transfer failed; check its connection");
  }
  // With the second argument false, the failure comes back as a result instead of a DeviceError.
  CommandResult unchecked = device->command({"pull", "/data/missing.bin", local}, false);
  EXPECT_EQ(unchecked.returncode, 1);
  EXPECT_EQ(unchecked.stdout, "");
  EXPECT_EQ(unchecked.stderr, "Clock transfer failed");
  CommandResult refused = device->command({"list", "/data"}, false);
  EXPECT_EQ(refused.returncode, 1);
  EXPECT_EQ(device->command({"shell", "getprop ro.product.board"}).stdout, "swaio\n");
  // Four handshakes: one for each of the three failed commands and one for the shell that follows.
  EXPECT_EQ(handshakes(dir_ / "clock.log"), 4);
}

TEST_F(NativeDeviceLab, ReconnectWithAnOpenConnectionTouchesNoNetwork) {
  auto clock = std::make_unique<FakeClock>(config("192.168.77.24"));
  auto device = transport_.device(clock->ip());
  ASSERT_TRUE(device->reconnect());
  clock.reset();  // the clock disappears; the open connection is not noticed yet
  // The connection is still open, so reconnect reports success without touching the network.
  EXPECT_TRUE(device->reconnect());
  // The command fails on the dead connection and drops it.
  EXPECT_EQ(device->command({"shell", "sync"}, false).returncode, 1);
  // Now a real connection attempt is made, and it finds no daemon.
  EXPECT_FALSE(device->reconnect());
  try {
    // Even with checking turned off, a missing connection throws.
    device->command({"shell", "sync"}, false);
    ADD_FAILURE() << "a command without a clock succeeded";
  } catch (const DeviceError& failure) {
    EXPECT_STREQ(failure.what(), "Clock connection unavailable");
  }
}

TEST_F(NativeDeviceLab, DaemonDemandingAuthenticationIsUnavailable) {
  Json keyed = config("192.168.77.25");
  // Makes the fake daemon demand authentication, which the transport reports as unavailable.
  keyed["adb"]["auth"] = true;
  FakeClock clock(keyed);
  EXPECT_FALSE(transport_.device(clock.ip())->reconnect());
}

TEST_F(NativeDeviceLab, OneDevicePerAddressUntilTheTransportCloses) {
  FakeClock clock(config("192.168.77.26"));
  auto first = transport_.device(clock.ip());
  // The same address yields the same shared device object.
  EXPECT_EQ(transport_.device(clock.ip()), first);
  ASSERT_TRUE(first->reconnect());
  transport_.close();
  // After close, the transport hands out a new device object for the same address.
  auto fresh = transport_.device(clock.ip());
  EXPECT_NE(fresh, first);
  EXPECT_EQ(fresh->adb(), "native-tcp");
  EXPECT_EQ(fresh->work_root(), dir_.path());
  EXPECT_THROW(transport_.device("8.8.8.8"), std::invalid_argument);
}

}  // namespace
}  // namespace tavimor

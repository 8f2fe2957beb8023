// ADB benchmark: pull and push of the 8 MiB partition of a fake clock, our client against the real
// adb client on the same fake daemon, and the peak memory of our client.
// Run through bench/adb.sh, which makes the lab and runs this in the computer's namespace.
//
// Times are taken in this process, each pull and push alternating between the clients. The memory
// of our client is measured in a child process ("adb_bench ours IP FOLDER") that only connects,
// pulls and pushes, so its peak resident memory is the client's own.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "adb/native_transport.h"
#include "support/fake_clock.h"
#include "support/files.h"
#include "support/process.h"
#include "support/real_adb.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int RUNS = 7;
constexpr const char* PARTITION = "/dev/block/mtdblock3";
constexpr const char* PUSHED = "/data/bench.bin";

// A field of /proc/self/status in KiB: VmRSS now, VmHWM the peak since the last reset.
long status_kib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

double seconds(const std::function<void()>& run) {
  auto start = Clock::now();
  run();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void require(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

// The child: one pull and one push on our client; prints its peak memory once connected and at
// the end.
int ours(const std::string& ip, const fs::path& folder) {
  tavimor::NativeTransport transport(folder);
  auto device = transport.device(ip);
  device->command({"shell", "true"});
  long connected = status_kib("VmRSS");
  // Resets the peak to the current size, so the peak below is that of the transfers.
  std::ofstream("/proc/self/clear_refs") << "5";
  device->command({"pull", PARTITION, (folder / "child.bin").string()});
  device->command({"push", (folder / "source.bin").string(), PUSHED});
  std::printf("%ld %ld\n", connected, status_kib("VmHWM"));
  return 0;
}

// Both clients on the same fake daemon, runs alternating so that both see the same load of the
// machine; the best of RUNS each.
void bench() {
  tavimor::test::TempDir dir;
  tavimor::test::FakeClock clock(
      tavimor::test::FakeClock::debug("192.168.77.40", (dir / "state").string()));
  fs::path partition = dir / "state/dev/block/mtdblock3";
  fs::copy_file(partition, dir / "source.bin");
  const std::string source = tavimor::test::read_file(partition);
  const std::string pushed_path = (dir / "state/data/bench.bin").string();

  tavimor::test::ProcessResult child = tavimor::test::run_command(
      {fs::read_symlink("/proc/self/exe").string(), "ours", clock.ip(), dir.path().string()});
  require(child.status == 0, "our client failed: " + child.err);
  long connected_kib = 0, peak = 0;
  std::istringstream(child.out) >> connected_kib >> peak;
  require(tavimor::test::read_file(dir / "child.bin") == source, "our pull differs");
  require(tavimor::test::read_file(pushed_path) == source, "our push differs");

  tavimor::NativeTransport transport(dir.path());
  auto device = transport.device(clock.ip());
  device->command({"shell", "true"});
  tavimor::test::RealAdb adb;
  std::string serial = clock.ip() + ":5555";
  auto adb_run = [&](const std::vector<std::string>& arguments) {
    tavimor::test::ProcessResult result = adb.run(arguments);
    require(result.status == 0, "adb failed: " + result.out + result.err);
  };
  adb_run({"connect", serial});
  adb_run({"-s", serial, "shell", "true"});

  const std::string ours_file = (dir / "ours.bin").string(),
                    real_file = (dir / "real.bin").string();
  const std::string pushed = (dir / "source.bin").string();
  double our_pull = 1e9, real_pull = 1e9, our_push = 1e9, real_push = 1e9;
  for (int run = 0; run < RUNS; ++run) {
    our_pull = std::min(our_pull, seconds([&] {
                          device->command({"pull", PARTITION, ours_file});
                        }));
    real_pull = std::min(real_pull, seconds([&] {
                           adb_run({"-s", serial, "pull", PARTITION, real_file});
                         }));
    our_push = std::min(our_push, seconds([&] { device->command({"push", pushed, PUSHED}); }));
    require(tavimor::test::read_file(pushed_path) == source, "our push differs");
    fs::remove(pushed_path);
    real_push = std::min(real_push, seconds([&] {
                           adb_run({"-s", serial, "push", pushed, PUSHED});
                         }));
    require(tavimor::test::read_file(pushed_path) == source, "real push differs");
  }
  require(tavimor::test::read_file(ours_file) == source, "our pull differs");
  require(tavimor::test::read_file(real_file) == source, "real pull differs");

  std::printf("8 MiB, best of %d    ours      adb       ratio\n", RUNS);
  std::printf("pull                 %6.3f s  %6.3f s  %5.2f\n", our_pull, real_pull,
              our_pull / real_pull);
  std::printf("push                 %6.3f s  %6.3f s  %5.2f\n", our_push, real_push,
              our_push / real_push);
  std::printf("our client: %ld KiB once connected, peak %ld KiB during the transfers (+%ld KiB)\n",
              connected_kib, peak, peak - connected_kib);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "ours") return ours(argv[2], argv[3]);
  try {
    bench();  // ends the fake clock and the adb server on every way out
  } catch (const std::exception& error) {
    std::fprintf(stderr, "adb_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}

// layout and extract_stock of a full 8 MiB xz resource image against unsquashfs on the same
// image. Goal: ratio <= 1.0 and peak memory under 64 MiB. Run: build/bin/squashfs_bench
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "formats/squashfs_extract.h"
#include "formats/squashfs_layout.h"
#include "support/squashfs_fixtures.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using tavimor::test::TempDir;

namespace {

// A few hundred files like a clock's resources: mostly compressed images (incompressible), some
// text and configuration, a few libraries; sized so the xz image nearly fills the partition.
void make_tree(const fs::path& root) {
  // Fixed seed 7, so every run builds the same tree and so the same image, which keeps timings
  // comparable between runs.
  std::mt19937 generator(7);
  // Each byte comes straight from the generator, so xz cannot shrink this data; it stands for
  // already compressed images.
  const auto noise = [&](std::size_t size) {
    std::string bytes(size, '\0');
    for (auto& c : bytes) c = static_cast<char>(generator());
    return bytes;
  };
  // Repeats short lines drawn from 500 keys, so the data compresses well; the result can pass size
  // by up to one line.
  const auto text = [&](std::size_t size) {
    std::string bytes;
    while (bytes.size() < size) bytes += "key_" + std::to_string(generator() % 500) + " = value\n";
    return bytes;
  };
  // 240 images spread over 12 page folders by i % 12, each between 4000 and 43999 bytes.
  for (int i = 0; i < 240; ++i) {
    tavimor::test::write_file(
        root / ("ui/page" + std::to_string(i % 12)) / ("image" + std::to_string(i) + ".png"),
        noise(4000 + generator() % 40000));
  }
  for (int i = 0; i < 80; ++i) {
    tavimor::test::write_file(root / "etc/lang" / ("strings" + std::to_string(i) + ".txt"),
                              text(2000 + generator() % 30000));
  }
  for (int i = 0; i < 6; ++i) {
    // Six libraries of 300000 bytes each, half noise and half text, written with mode 0755.
    tavimor::test::write_file(root / "lib" / ("lib" + std::to_string(i) + ".so"),
                              noise(150000) + text(150000), 0755);
  }
  tavimor::test::write_file(root / "etc/EasyUI.cfg", text(200));
}

// Calls prepare and then action, runs times, and keeps the shortest action time; prepare falls
// outside the timing, so removing the output folder is never counted.
double best_seconds(int runs, const std::function<void()>& prepare,
                    const std::function<void()>& action) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    prepare();
    const auto start = std::chrono::steady_clock::now();
    action();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    best = std::min(best, elapsed.count());
  }
  return best;
}

// Peak resident memory of running action in a child process, in KiB.
long peak_kib(const std::function<void()>& action) {
  // The action runs in a forked child, apart from the timed runs before it, and wait4 returns that
  // child's own ru_maxrss.
  const pid_t child = fork();
  if (child == 0) {
    action();
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  // Waiting also reaps the child; its exit status is not checked.
  wait4(child, &status, 0, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main() {
  TempDir dir;
  make_tree(dir / "src");
  const fs::path image = dir / "res.img";
  tavimor::test::make_image(dir / "src", image, {"-comp", "xz"});
  const auto filesystem_bytes = fs::file_size(image);
  // 8388608 bytes is 8 MiB, the size of the partition; an image larger than that could not fill
  // it, so the benchmark stops.
  if (filesystem_bytes > 8388608) {
    std::fprintf(stderr, "fixture too large: %ju bytes\n",
                 static_cast<std::uintmax_t>(filesystem_bytes));
    return 1;
  }
  // Padded to the full 8 MiB, so layout and extract_stock read an image with trailing bytes after
  // the filesystem, shaped like the partition.
  tavimor::test::pad_file(image, 8388608);
  const auto entries = tavimor::layout(image).size();
  const fs::path out = dir / "out";
  // Run before each timed extraction, so every extraction starts without an output folder.
  const auto clean = [&] { fs::remove_all(out); };
  const int runs = 5;

  const double unsquashfs = best_seconds(runs, clean, [&] {
    tavimor::test::run_checked(
        {"unsquashfs", "-quiet", "-no-progress", "-d", out.string(), image.string()});
  });
  // layout writes nothing, so it needs no preparation and gets an empty lambda.
  const double layout = best_seconds(
      runs, [] {}, [&] { tavimor::layout(image); });
  const double extract = best_seconds(runs, clean, [&] { tavimor::extract_stock(image, out); });
  // Leaves no output folder, so the measured extract_stock writes into a fresh one, as in the
  // timed runs.
  clean();
  const long peak = peak_kib([&] {
    tavimor::layout(image);
    tavimor::extract_stock(image, out);
  });

  std::printf("image: %ju filesystem bytes in 8 MiB, %zu entries\n",
              static_cast<std::uintmax_t>(filesystem_bytes), entries);
  std::printf("unsquashfs -d   %.3f s\n", unsquashfs);
  // A ratio below 1.0 means faster than unsquashfs.
  std::printf("layout          %.3f s  ratio %.2f\n", layout, layout / unsquashfs);
  std::printf("extract_stock   %.3f s  ratio %.2f\n", extract, extract / unsquashfs);
  // ru_maxrss is in KiB on Linux, so dividing by 1024 gives MiB.
  std::printf("peak memory     %.1f MiB (goal < 64)\n", peak / 1024.0);
  return 0;
}

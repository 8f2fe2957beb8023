#include "tools/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "common/json_forms.h"
#include "support/temp_dir.h"

namespace tavimor {
namespace {

using namespace std::chrono_literals;

TEST(ChildProcess, RunsToItsEndWithOutputDiscarded) {
  test::TempDir dir;
  // More output than a pipe holds: a child writing into an unread pipe would block forever.
  EXPECT_NO_THROW(run_program("/bin/sh", {"-c", "head -c 1000000 /dev/zero; echo done >&2"}, 20s));
  run_program("/bin/sh", {"-c", "echo ok > \"$0\"", (dir / "ran").string()}, 20s);
  EXPECT_TRUE(std::filesystem::exists(dir / "ran"));
}

TEST(ChildProcess, FailureStatusesMissingProgramsAndTimeOutsFail) {
  EXPECT_THROW(run_program("/bin/sh", {"-c", "exit 3"}, 20s), std::runtime_error);
  EXPECT_THROW(run_program("/bin/sh", {"-c", "kill -9 $$"}, 20s), std::runtime_error);
  EXPECT_THROW(run_program("/nonexistent/innoextract.exe", {}, 20s), std::runtime_error);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(run_program("/bin/sh", {"-c", "sleep 30"}, 300ms), std::runtime_error);
  // The child was stopped, not waited for.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

}  // namespace
}  // namespace tavimor

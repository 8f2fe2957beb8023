// The real program's command line. Nothing here reaches the network: every address given is
// refused before any request.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/process.h"
#include "support/temp_dir.h"

namespace tavimor {
namespace {

// Runs the built installer directly, outside any lab namespace. The arguments are taken by value
// so that the program path can be put in front of them.
test::ProcessResult installer(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), test::bin_dir() + "/tavimor-installer");
  return test::run_command(arguments);
}

TEST(Program, CommandLineErrorsEndWithStatusTwoAndTheUsage) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  // The first four rows are combinations that the program refuses after parsing; the rest are
  // parser errors. Both kinds end with status 2, the usage on stderr and nothing on stdout.
  const Case cases[] = {
      {{"--image-fixture", "image.bin"}, "--image-fixture requires --self-test"},
      {{"--address", "192.168.1.20"}, "--address requires --discover-to or --prepare-to"},
      {{"--prepare-to", "r.json", "--address", "192.168.1.20"},
       "--prepare-to requires --address and an isolated --workspace"},
      {{"--prepare-to", "r.json", "--workspace", "w"},
       "--prepare-to requires --address and an isolated --workspace"},
      {{"--d"}, "ambiguous option: --d could match --demo, --discover-to"},
      {{"--discover-to"}, "argument --discover-to: expected one argument"},
      {{"--bogus"}, "unrecognized arguments: --bogus"},
      {{"--demo=1"}, "argument --demo: ignored explicit argument '1'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    test::ProcessResult result = installer(c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.err.starts_with("usage: tavimor-installer"));
    // The message is the last line of stderr, after the usage.
    EXPECT_TRUE(result.err.ends_with(std::string("error: ") + c.message + "\n")) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

TEST(Program, HelpNamesEveryOptionAndEndsWithStatusZero) {
  test::ProcessResult result = installer({"--help"});
  EXPECT_EQ(result.status, 0);
  // The last text is a description, not an option name, so help prints descriptions as well as
  // names.
  for (const char* text :
       {"--root", "--workspace", "--demo", "--self-test", "--image-fixture", "--discover-to",
        "--prepare-to", "--address",
        "Read-only preparation check; never installs on the clock"}) {
    EXPECT_NE(result.out.find(text), std::string::npos) << text;
  }
}

TEST(Program, RefusedAddressEndsWithStatusOneAndNoReport) {
  test::TempDir dir;
  std::string report = (dir / "report.json").string();
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  // A public address and an https address are each refused with a one-line message and status 1,
  // before any report is written.
  const Case cases[] = {
      {{"--discover-to", report, "--address", "8.8.8.8"}, "Use a private IPv4 address\n"},
      // A later repetition replaces the earlier one, and prefixes and "=" work.
      {{"--disc=" + report, "--addr", "192.168.1.20", "--addr=8.8.8.8"},
       "Use a private IPv4 address\n"},
      {{"--discover-to", report, "--address", "https://192.168.1.20"},
       "Use the local HTTP address of the clock\n"},
  };
  for (const Case& c : cases) {
    test::ProcessResult result = installer(c.arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.message);
    // Every row uses the same report path, so its absence after each run shows that no row wrote
    // it.
    EXPECT_FALSE(std::filesystem::exists(report));
  }
}

}  // namespace
}  // namespace tavimor

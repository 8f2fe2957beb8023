/*
 * Drives OptionParser with four long options: one flag and three that take a value. parse returns
 * a map from each given option to its value; a flag maps to an empty string and the last
 * repetition of an option wins. Input the parser cannot read throws CommandLineError with a fixed
 * message. Any help option throws HelpRequested.
 */
#include "desktop/option_parser.h"

#include <gtest/gtest.h>

namespace tavimor::desktop {
namespace {

// A fresh parser is built for each call, so no state carries between cases. root, discover-to and
// address take a value; demo does not.
OptionParser parser() {
  return OptionParser("prog", "Test.",
                      {{"root", true, "root"},
                       {"demo", false, "demo"},
                       {"discover-to", true, "discover"},
                       {"address", true, "address"}});
}

using Given = std::map<std::string, std::string>;

TEST(OptionParser, AcceptsValuesPrefixesAndRepetitions) {
  struct Case {
    std::vector<std::string> arguments;
    Given expected;
  };
  // Unique prefixes expand, and "=" splits only at its first occurrence. A value may begin with
  // "-", and the last repetition of an option wins.
  const Case cases[] = {
      {{}, {}},
      {{"--root", "/p"}, {{"root", "/p"}}},
      {{"--root=/p=q"}, {{"root", "/p=q"}}},
      {{"--root="}, {{"root", ""}}},
      {{"--ro", "x"}, {{"root", "x"}}},
      {{"--disc=r.json", "--addr", "1.2.3.4"}, {{"discover-to", "r.json"}, {"address", "1.2.3.4"}}},
      {{"--demo", "--root", "a", "--root", "b"}, {{"demo", ""}, {"root", "b"}}},
      {{"--address", "-5"}, {{"address", "-5"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parser().parse(c.arguments), c.expected);
  }
}

TEST(OptionParser, RefusesWhatItCannotReadUnambiguously) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  // --d matches two options, so it is refused. An option followed by another option lacks its
  // value. Bare words, single-dash words and "--" are gathered into one unrecognized list.
  const Case cases[] = {
      {{"--d"}, "ambiguous option: --d could match --demo, --discover-to"},
      {{"--root"}, "argument --root: expected one argument"},
      {{"--root", "--demo"}, "argument --root: expected one argument"},
      {{"--demo=yes"}, "argument --demo: ignored explicit argument 'yes'"},
      {{"--colour"}, "unrecognized arguments: --colour"},
      {{"stray", "--demo", "-x"}, "unrecognized arguments: stray -x"},
      {{"--"}, "unrecognized arguments: --"},
  };
  for (const Case& c : cases) {
    try {
      parser().parse(c.arguments);
      ADD_FAILURE() << "accepted " << c.message;
    } catch (const CommandLineError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

// Help stops parsing wherever it stands, even when given as a prefix. The help text begins with
// the usage line.
TEST(OptionParser, HelpWinsWhereverItStands) {
  for (std::vector<std::string> arguments :
       {std::vector<std::string>{"-h"}, {"--root", "x", "--help"}, {"--he"}}) {
    EXPECT_THROW(parser().parse(arguments), HelpRequested);
  }
  std::string help = parser().help();
  EXPECT_NE(help.find("--discover-to DISCOVER_TO"), std::string::npos);
  EXPECT_TRUE(help.starts_with(parser().usage()));
}

}  // namespace
}  // namespace tavimor::desktop

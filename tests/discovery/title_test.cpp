/*
 * Checks has_clock_title() on raw page text. The manufacturer's two words must open the text of
 * some <title> tag, in any case and with any whitespace between them. They must be followed by a
 * non-word character or the end of the text; "_" counts as a word character. Input that is empty,
 * unclosed or very long is covered too.
 */
#include <gtest/gtest.h>

#include "discovery/identify.h"

namespace tavimor {
namespace {

TEST(ClockTitle, MatchesTheManufacturerTitleOnly) {
  struct Case {
    std::string page;
    bool matches;
  };
  const Case cases[] = {
      {"<title>Ulanzi Clock</title>", true},
      {"<html><head><TITLE lang=\"en\">\n  ULANZI  \t CLOCK</TITLE>", true},
      {"<title>Ulanzi Clock - Settings</title>", true},
      {"<title>Ulanzi Clock", true},
      {"<title>Ulanzi\nClock", true},
      {"<title>Ulanzi Clocks</title>", false},
      {"<title>Ulanzi Clock_2</title>", false},
      {"<title>UlanziClock</title>", false},
      {"<title>My Ulanzi Clock</title>", false},
      {"<titles>Ulanzi Clock</titles>", false},
      {"<title-x>Ulanzi Clock", true},  // "-" ends the word "title"
      {"<title Ulanzi Clock", false},
      {"Ulanzi Clock", false},
      {"<title>Other</title><title>Ulanzi Clock</title>", true},
      {"<title><title>Ulanzi Clock</title>", true},
      {"<title x=\"<title>\">Other Ulanzi Clock", false},
      {std::string("<title>Ulanzi Clock\0", 20), true},
      {"", false},
      {std::string(70000, '<') + "title", false},
  };
  // Only the first 60 characters are traced, so the 70000-character case stays readable.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page.substr(0, 60));
    EXPECT_EQ(has_clock_title(c.page), c.matches);
  }
}

}  // namespace
}  // namespace tavimor

/*
 * Checks the text forms the JSON helpers produce from one value. report_text is two-space
 * indented, ASCII-only and ends in a newline, and proof_text is the same text without that
 * newline. compact_text and request_body both print on one line with ", " and ": " separators, but
 * only compact_text escapes non-ASCII. Members print in insertion order, and parse_json gives an
 * empty result for anything that is not valid JSON.
 */
#include "common/json_forms.h"

#include <gtest/gtest.h>

namespace tavimor {
namespace {

Json sample() {
  Json value;
  value["installer_version"] = "1.0.0";
  value["name"] = "Größe \xF0\x9F\x98\x80 \"q\"\\\n";
  value["list"] = Json::array({1, true, nullptr});
  value["empty_list"] = Json::array();
  value["empty_object"] = Json::object();
  return value;
}

TEST(JsonForms, ReportIsIndentedAsciiWithFinalNewline) {
  EXPECT_EQ(report_text(sample()),
            "{\n"
            "  \"installer_version\": \"1.0.0\",\n"
            "  \"name\": \"Gr\\u00f6\\u00dfe \\ud83d\\ude00 \\\"q\\\"\\\\\\n\",\n"
            "  \"list\": [\n"
            "    1,\n"
            "    true,\n"
            "    null\n"
            "  ],\n"
            "  \"empty_list\": [],\n"
            "  \"empty_object\": {}\n"
            "}\n");
}

TEST(JsonForms, ProofIsTheReportWithoutNewline) {
  std::string report = report_text(sample());
  EXPECT_EQ(proof_text(sample()), report.substr(0, report.size() - 1));
}

TEST(JsonForms, CompactAndRequestFormsDifferOnlyInEscaping) {
  Json value = {{"a", "é"}, {"b", Json::array({1, 2})}, {"c", {{"d", false}}}};
  EXPECT_EQ(compact_text(value), R"({"a": "\u00e9", "b": [1, 2], "c": {"d": false}})");
  EXPECT_EQ(request_body(value), "{\"a\": \"é\", \"b\": [1, 2], \"c\": {\"d\": false}}");
}

TEST(JsonForms, MembersKeepInsertionOrder) {
  Json value;
  value["z"] = 1;
  value["a"] = 2;
  EXPECT_EQ(compact_text(value), R"({"z": 1, "a": 2})");
}

TEST(JsonForms, ParseRejectsWhatIsNotJson) {
  EXPECT_FALSE(parse_json("not json"));
  // The JSON is well formed, but the lone 0xFF byte is not valid UTF-8, so parsing must still
  // fail.
  EXPECT_FALSE(parse_json("{\"a\": \"\xff\"}"));
  EXPECT_FALSE(parse_json(""));
  ASSERT_TRUE(parse_json(R"({"a": 1})"));
  EXPECT_EQ((*parse_json(R"({"a": 1})"))["a"], 1);
}

}  // namespace
}  // namespace tavimor

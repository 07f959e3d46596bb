// SPDX-License-Identifier: Apache-2.0
// The strict JSON reader and the emitter.
#include <gtest/gtest.h>

#include "cli/json.h"

namespace {

using cli::json::Emit;
using cli::json::Parse;
using cli::json::Value;

// Holds the JSON reader to the standard and to stricter rules of its own, on nesting depth and
// repeated names, and checks where its errors point. The emitter is checked for member order,
// escapes and layout, and its output is fed back to the reader to show that the two agree.
TEST(Json, AcceptsWhatTheStandardAllows) {
  for (const char* text : {"{}", "[]", " {\"a\" : [1, -0.5, 2e3, 1E-2, true, false, null]} ",
                           "\"\\u00e9\\ud83d\\ude00\\n\"", "0", "-0"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(Parse(text));
  }
  const auto v = Parse("\"a\\u00e9\\ud83d\\ude00\"");
  ASSERT_TRUE(v);
  // The escape 00e9 becomes the two bytes C3 A9; the surrogate pair d83d de00 is joined into one
  // character of four bytes.
  EXPECT_EQ(v->get<std::string>(), "a\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(Json, RefusesEverythingElse) {
  // Some rows differ from valid text by little: the tab is a raw control character inside a
  // string, and each surrogate stands without its partner.
  for (const char* text : {"",
                           "{",
                           "{\"a\":1,}",
                           "[1,]",
                           "{\"a\":1} {}",
                           "{a:1}",
                           "{'a':1}",
                           "01",
                           "1.",
                           ".5",
                           "+1",
                           "1e",
                           "tru",
                           "nul",
                           "\"tab\there\"",
                           "\"\\x\"",
                           "\"\\ud800\"",
                           "\"\\udc00\"",
                           "{\"a\":1,\"a\":2}",
                           "// c\n{}",
                           "NaN",
                           "[1 2]"}) {
    SCOPED_TRACE(text);
    cli::json::ParseError error;
    EXPECT_FALSE(Parse(text, &error));
    EXPECT_FALSE(error.message.empty());
  }
  // The brackets balance, so only the depth is at fault.
  EXPECT_FALSE(Parse(std::string(100, '[') + std::string(100, ']')));  // too deep

  // A repeated name is found however many members lie between.
  std::string many = "{";
  for (int i = 0; i < 5000; ++i) many += "\"m" + std::to_string(i) + "\":0,";
  cli::json::ParseError error;
  EXPECT_TRUE(Parse(many + "\"end\":0}"));
  // m17 comes again almost 5000 members after its first use; the same text with a new last name is
  // accepted above.
  EXPECT_FALSE(Parse(many + "\"m17\":0}", &error));
  EXPECT_NE(error.message.find("duplicate member \"m17\""), std::string::npos) << error.message;
}

// Errors are placed by line and column, wherever the parser or the strict
// rules found them.
TEST(Json, ErrorsNameLineAndColumn) {
  // A duplicate is placed at the closing quote of the second name, here column 5. Where a row ends
  // after the colon, the parser's own wording is left open.
  for (const auto& [text, place] : std::vector<std::pair<const char*, const char*>>{
           {"{\n  \"a\": 1,\n  \"a\": 2\n}", "line 3, column 5: duplicate member \"a\""},
           {"{\n  \"a\": 1,\n}", "line 3, column 1: "},
           {"{\"a\": 1} x", "line 1, column 10: "}}) {
    SCOPED_TRACE(text);
    cli::json::ParseError error;
    EXPECT_FALSE(Parse(text, &error));
    EXPECT_EQ(error.message.rfind(place, 0), 0u) << error.message;
  }
}

TEST(Json, EmitsInOrderAndEscapes) {
  const Value v = {{"z", 1}, {"a", "q\"\\\n\x01"}, {"l", Value::array({true, nullptr})}};
  EXPECT_EQ(Emit(v), "{\"z\":1,\"a\":\"q\\\"\\\\\\n\\u0001\",\"l\":[true,null]}");
  // Indenting puts each member on its own line but keeps this array on one.
  EXPECT_EQ(Emit(v, 2),
            "{\n  \"z\": 1,\n  \"a\": \"q\\\"\\\\\\n\\u0001\",\n  \"l\": [true, null]\n}");
  const auto back = Parse(Emit(v, 2));
  ASSERT_TRUE(back);
  EXPECT_EQ(Emit(*back), Emit(v));
}

}  // namespace

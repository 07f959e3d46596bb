// SPDX-License-Identifier: Apache-2.0
// Untrusted text in messages: control characters and broken UTF-8 escaped,
// everything printable left alone.
#include <gtest/gtest.h>

#include "cli/printable_text.h"
#include "cli_fixture.h"

namespace {

using namespace std::string_literals;

// Checks cli::Printable on single strings, then checks that uhfctl's messages pass arguments, JSON
// keys and port paths through the same escaping. Valid printable UTF-8 stays as it is; control
// characters, direction overrides and malformed sequences are written as \xNN, byte by byte.
TEST(PrintableText, EscapesWhatATerminalWouldObey) {
  struct Case {
    std::string in, out;
  };
  // The s suffix keeps the NUL inside its string. "\xC2\x9B" is split from "31m" because a hex
  // escape takes in every hex digit that follows it.
  for (const Case& c :
       std::vector<Case>{{"power=31", "power=31"},
                         {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
                          "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
                         {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
                         {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},
                         {"a\0b"s, "a\\x00b"},
                         {"line\nbreak\r\t", "line\\x0abreak\\x0d\\x09"},
                         {"\x7f", "\\x7f"},
                         {"\xC2\x9B"
                          "31m",
                          "\\xc2\\x9b31m"},  // C1 control sequence introducer
                         {"\xE2\x80\xAE"
                          "txt",
                          "\\xe2\\x80\\xaetxt"},                         // right-to-left override
                         {"\xFF\xFE", "\\xff\\xfe"},                     // not UTF-8
                         {"\xC0\xAF", "\\xc0\\xaf"},                     // overlong '/'
                         {"\xED\xA0\x80", "\\xed\\xa0\\x80"},            // a surrogate
                         {"\xE2\x82", "\\xe2\\x82"},                     // cut short
                         {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"}})  // past U+10FFFF
  {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(cli::Printable(c.in), c.out);
  }
}

// Arguments and parameter files reach the terminal only escaped.
TEST(PrintableText, MessagesEscapeArgumentsAndFileContents) {
  // Status 2 rather than 3 shows that the value was refused before the missing port was tried.
  auto r = RunCli({"--port", "/nonexistent/tty", "params", "set", "power=\x1b]0;owned\x07\xff"});
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(r.err.find("got '\\x1b]0;owned\\x07\\xff'"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);

  r = RunCli({"--port", "/nonexistent/tty", "params", "set", "-"}, "{\"\\u001b[2J\\u0000\": 1}");
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(r.err.find("unknown parameter '\\x1b[2J\\x00'"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.err.find('\0'), std::string::npos);

  // Here the arguments are valid, so the port is tried and status 3 reports the failed open, with
  // the path escaped.
  r = RunCli({"--port", "/nonexistent/\x1b[2J", "epc"});
  EXPECT_EQ(r.rc, 3);
  EXPECT_NE(r.err.find("cannot open /nonexistent/\\x1b[2J"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
}

}  // namespace

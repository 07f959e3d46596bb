// SPDX-License-Identifier: Apache-2.0
// Each cause of a failure has its own words, against the virtual reader:
// one row per cause, the exit status and the text that names the cause.
#include "cli/json.h"
#include "cli_fixture.h"

namespace {

// Pins the words uhfctl prints for each cause of failure, since several causes share one exit
// status and only the text tells them apart. The first test sets tag count and fault on the
// virtual reader for each row and looks for the text in stderr. Usage errors need no reader and
// are compared whole. The remaining tests cover JSON output, short options and help.
struct MessageCase {
  const char* cause;
  sim::Fault fault;
  int tags;  // tags in the field
  std::vector<std::string> args;
  int rc;
  const char* text;  // found in stderr
};

// Status 01 from the reader does not say why it refused, so the messages for read and write list
// the possible causes and name the words asked for: two words from 15 are 15–16, while the two
// bytes 0102 are the single word 4. A reader at another address looks just like a silent one,
// hence the hint to identify.
TEST_F(CliReaderTest, EachFailureSaysWhy) {
  // clang-format off
  const std::vector<MessageCase> cases = {
      {"no tag",           sim::Fault::None,          0, {"--address", "1", "epc"},                     5,
       "uhfctl: epc: no tag in the field (reader status 01)\n"},
      {"no tag to read",   sim::Fault::None,          0, {"--address", "1", "read", "tid", "0", "2"},   5,
       "uhfctl: read: reader status 01: no tag answered, or tid words 0–1 are outside the tag's "
       "memory or locked\n"},
      {"past the bank",    sim::Fault::None,          1, {"read", "user", "15", "2"},               5,
       "uhfctl: read: reader status 01: no tag answered, or user words 15–16 are outside the "
       "tag's memory or locked\n"},
      {"write past it",    sim::Fault::None,          1, {"write", "reserved", "4", "0102"},        5,
       "uhfctl: write: reader status 01: no tag answered, or reserved word 4 is outside the "
       "tag's memory or locked\n"},
      {"empty field",      sim::Fault::None,          0, {"inventory"},                                 0,
       "inventory: 0 tags\n"},
      {"incomplete",       sim::Fault::CutShort,      1, {"identify"},                                  4,
       "uhfctl: identify: incomplete reply (20 of 41 bytes)\n"},
      {"wrong address",    sim::Fault::None,          1, {"--address", "2", "epc"},                     4,
       "uhfctl: epc: no reply within 400 ms — is the reader at address 2? `uhfctl identify` "
       "finds it\n"},
      {"checksum",         sim::Fault::WrongChecksum, 1, {"--trace", "identify"},                       0,
       "--- checksum does not add up; reply taken as it is\n"},
      {"status 02",        sim::Fault::Status02,      1, {"--address", "1", "params", "get"},           4,
       "uhfctl: params get: bytes arrived but no valid reply: CC "},
      {"missing file",     sim::Fault::None,          1, {"params", "set", "/nonexistent/params.json"}, 2,
       "cannot read '/nonexistent/params.json': No such file or directory\n"},
      {"JSON place",       sim::Fault::None,          1, {"params", "set", "-"},                        2,
       "uhfctl: params set: -: line 2, column 21: duplicate member \"power\"\n"},
      {"one field",        sim::Fault::None,          1, {"params", "set", "power=12"},                 0,
       "params set: 1 field written and read back\n"},
      {"misspelt command", sim::Fault::None,          1, {"inventry"},                                  2,
       "did you mean 'inventory'?"},
      {"misspelt option",  sim::Fault::None,          1, {"inventory", "--uniqe"},                      2,
       "did you mean '--unique'?"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cause);
    // Set anew for every row, as the reader is shared and the row before may have left the field
    // empty.
    reader.SetTagCount(c.tags);
    reader.SetFault(c.fault);
    const auto r = Cli(c.args, "{\"power\": 20,\n \"buzzer\": 1, \"power\": 21}");
    EXPECT_EQ(r.rc, c.rc) << r.err;
    // A search and not a comparison, because rows may give only part of the output, as with
    // --trace or bytes that vary.
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    reader.ClearFault();
  }
}

// Usage errors name the part that is wrong, and quote no argument whole
// that would fill the terminal.
TEST(CliUsage, MessagesPointAtThePart) {
  // Long enough to flood a terminal. The message keeps the first 40 and the last 4 characters
  // around the full length; with the x added that is 100001, ending in 777x.
  const std::string huge(100000, '7');
  const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
      {{"--rounds", "3", "inventory"},
       "uhfctl: '--rounds' is an option of inventory: put it after `inventory`\n"},
      {{"--json", "params", "get"},
       "uhfctl: '--json' is an option of params get: put it after `params get`\n"},
      {{"inventory", "--rounds", huge},
       "uhfctl: inventory: --rounds must be a positive number, got '" + huge.substr(0, 40) +
           "…(100000 characters)…7777'\n"},
      // Options that go together, or not, as declared.
      {{"inventory", "--csv", "--json"}, "uhfctl: inventory: choose one of --csv and --json\n"},
      {{"inventory", "--publish", "mqtt://broker/site", "--unique"},
       "uhfctl: inventory: choose one of --unique and --publish\n"},
      {{"encode", "--from", "1", "--template", "E2801160000000000000nnnn", "--sgtin", "1"},
       "uhfctl: encode: choose one of --template and --sgtin\n"},
      {{"encode", "--template", "E2801160000000000000nnnn"},
       "uhfctl: encode: --template needs --from\n"},
      {{"encode", "--from", "1", "--scheme", "sgtin-97"},
       "uhfctl: encode: --scheme must be sgtin-96, sgtin-198, sscc-96, grai-96, grai-170, "
       "giai-96 or giai-202, got 'sgtin-97'\n"},
      {{"ports", "--names", "--json"}, "uhfctl: ports: choose one of --json and --names\n"},
      {{"--timeout", "0x0", "identify"}, "uhfctl: --timeout: expected 1 to 600000 ms, got '0x0'\n"},
      {{"decode", huge + "x"},
       "uhfctl: decode: '" + huge.substr(0, 40) +
           "…(100001 characters)…777x' is not "
           "hexadecimal bytes\n"},
  };
  for (const auto& [args, says] : rows) {
    const auto r = RunCli(args);
    EXPECT_EQ(r.rc, 2);
    // Compared whole, so a second line or a usage text after the message would fail too.
    EXPECT_EQ(r.err, says);
  }
}

TEST_F(CliReaderTest, PortNamedOnceWhenItCannotOpen) {
  const auto r = RunCli({"--port", "/nonexistent/ttyUSB9", "identify"});
  // The full comparison shows that the path appears once and that the reason does not repeat it.
  EXPECT_EQ(r.err, "uhfctl: cannot open /nonexistent/ttyUSB9: not found\n");
}

TEST_F(CliReaderTest, EveryCommandThatPrintsDataHasJson) {
  reader.SetTagCount(1);
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"identify", "--json"}, {"epc", "--json"}, {"read", "tid", "0", "2", "--json"}}) {
    SCOPED_TRACE(args[0]);
    const auto r = Cli(args);
    ASSERT_EQ(r.rc, 0) << r.err;
    // The parser refuses anything after the first value, so the output must be one JSON document
    // with no stray text around it.
    EXPECT_TRUE(cli::json::Parse(r.out)) << r.out;
  }
  // Run without a port, since listing ports must not depend on having chosen one.
  EXPECT_EQ(RunCli({"ports", "--json"}).rc, 0);
}

TEST_F(CliReaderTest, ShortOptionsAndGroupHelp) {
  reader.SetTagCount(1);
  // RunCli is called directly so that the port and the timeout too are given by their short names.
  auto r = RunCli({"-p", reader.SlavePath(), "-t", kTimeoutMs, "-a", "1", "-q", "epc"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(RunCli({"-V"}).out.rfind("uhfctl ", 0), 0u);
  // params alone is no complete command, yet it has help of its own that must list each of its
  // verbs.
  r = RunCli({"params", "--help"});
  EXPECT_EQ(r.rc, 0);
  for (const char* verb : {"params get", "params set", "params defaults"})
    EXPECT_NE(r.out.find(verb), std::string::npos) << r.out;
  // The general help also explains the exit statuses; this looks for the entry for status 1.
  EXPECT_NE(RunCli({"-h"}).out.find("1 other failure"), std::string::npos);
}

}  // namespace

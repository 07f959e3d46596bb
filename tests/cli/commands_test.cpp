// SPDX-License-Identifier: Apache-2.0
// Each command against the virtual reader on a pseudo-terminal: what it
// prints, what it changes in the reader, and the frames it sends.
#include <algorithm>

#include "cli/hex.h"
#include "cli/json.h"
#include "cli_fixture.h"
#include "dissect/frame_meaning.h"
#include "stubborn_reader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Uppercase hex of bytes from up to but not including to, which must not exceed b.size().
// Hex(bank, 4, 16) skips the first two words of an EPC bank and gives the 12 EPC bytes as 24
// digits.
std::string Hex(const Bytes& b, std::size_t from, std::size_t to) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (std::size_t i = from; i < to; ++i) s += {d[b[i] >> 4], d[b[i] & 15]};
  return s;
}

// The last byte brings the frame's sum to 0 modulo 256: 0x7C + 0xFF + 0xFF + 0x82 + 0x32 is 0x32E,
// and 0x2E + 0xD2 is 0x100.
TEST_F(CliReaderTest, IdentifyPrintsVersionAndAddress) {
  const auto r = Cli({"identify"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "version V1.02\naddress 1\n");
  // One identification only, to the broadcast address.
  EXPECT_EQ(reader.ReceivedFrames(),
            (std::vector<Bytes>{{0x7C, 0xFF, 0xFF, 0x82, 0x32, 0x00, 0xD2}}));
}

// The address travels low byte first, so 1 is 01 00 in both frames, and no 0x82 frame comes before
// them.
TEST_F(CliReaderTest, AddressGivenSkipsTheIdentification) {
  reader.SetTagCount(1);
  const auto r = Cli({"--address", "1", "epc"});
  ASSERT_EQ(r.rc, 0) << r.err;
  // How many tags answer, then the EPC read.
  EXPECT_EQ(reader.ReceivedFrames(),
            (std::vector<Bytes>{{0x7C, 0x01, 0x00, 0x11, 0x32, 0x00, 0x40},
                                {0x7C, 0x01, 0x00, 0x10, 0x32, 0x00, 0x41}}));
  // Holds only because one tag is in the field; with several, epc adds a note here.
  EXPECT_EQ(r.err, "");
  const Bytes bank = reader.Bank(0, 1);
  EXPECT_EQ(r.out, Hex(bank, 4, 16) + "\n");
}

TEST_F(CliReaderTest, TagMemoryWritesReadBack) {
  auto r = Cli({"write", "user", "1", "0A0B 0C0D", "--verify"});
  ASSERT_EQ(r.rc, 0) << r.err;
  // Offsets on the command line count 16-bit words: word 1 starts at byte 2, and two words fill
  // bytes 2 to 5.
  EXPECT_EQ(Hex(reader.Bank(0, 3), 2, 6), "0A0B0C0D");
  // Bank 3 is the one written above as "user"; the arguments after it are the first word and the
  // number of words.
  r = Cli({"read", "3", "1", "2"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "0A0B0C0D\n");

  // The reader starts with three tags, and write-epc without --any-tag refuses more than one.
  reader.SetTagCount(1);
  r = Cli({"--quiet", "write-epc", "e2801160000000000000abcd", "--verify"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.err, "");  // --quiet: no note
  EXPECT_EQ(Hex(reader.Bank(0, 1), 4, 16), "E2801160000000000000ABCD");
  EXPECT_EQ(Cli({"epc"}).out, "E2801160000000000000ABCD\n");
}

// A command for "the tag" with several in the field: a write is refused
// before anything is written, a read says how many answered.
TEST_F(CliReaderTest, SeveralTagsInTheField) {
  // Copied before the refused write, so the comparison below shows that tag 0 kept its contents.
  const Bytes before = reader.Bank(0, 1);
  auto r = Cli({"write-epc", "E2801160000000000000ABCD", "--verify"});
  EXPECT_EQ(r.rc, 8);
  EXPECT_EQ(r.err, "uhfctl: write-epc: 3 tags in the field, leave one (nothing written)\n");
  // Byte 3 is the command code and byte 4 tells a write (0x31) from a read (0x32); 0x12 with 0x31
  // writes a tag.
  for (const auto& f : reader.ReceivedFrames()) EXPECT_FALSE(f[3] == 0x12 && f[4] == 0x31);
  EXPECT_EQ(reader.Bank(0, 1), before);

  // --any-tag lifts the refusal with all three tags still present; the virtual reader's write
  // lands on tag 0.
  r = Cli({"write-epc", "E2801160000000000000ABCD", "--any-tag"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(Hex(reader.Bank(0, 1), 4, 16), "E2801160000000000000ABCD");

  for (const auto& args : {std::vector<std::string>{"epc"}, {"epc", "--decode"}, {"tid"}}) {
    // Tells the two epc runs apart in a failure message, since the note checked below names only
    // the command word, args[0].
    SCOPED_TRACE(args.size() == 2 ? "epc --decode" : args[0]);
    r = Cli(args);
    EXPECT_EQ(r.rc, 0) << r.err;
    // Several tags are no error for a read: the exit code stays 0 and the note goes to stderr,
    // leaving stdout to the data.
    EXPECT_EQ(r.err, args[0] + ": 3 tags answered; this is whichever the reader reached\n");
    EXPECT_EQ(Cli({"--quiet", args[0]}).err, "");
  }
  reader.SetTagCount(1);
  EXPECT_EQ(Cli({"epc"}).err, "");
}

TEST_F(CliReaderTest, SetAddressIsReadBackAndEncryptAnswers) {
  auto r = Cli({"set-address", "0x0102"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "address 258\n");
  EXPECT_EQ(reader.Address(), 258);
  // Later commands find the reader at its new address by identifying it.
  reader.ClearReceived();
  // No --address is given, so two frames are due: the identification, then the command to the
  // address it found. 258 is 0x0102, sent low byte first as 02 01.
  r = Cli({"encrypt"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const auto frames = reader.ReceivedFrames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1], (Bytes{0x7C, 0x02, 0x01, 0x30, 0x31, 0x00, 0x20}));
}

TEST_F(CliReaderTest, ParametersByNameAndAsJson) {
  // Each field set here lands in its own byte or bytes of the 28-byte block, which the checks
  // below read straight from the reader rather than through the tool.
  auto r = Cli({"params", "set", "power=20", "buzzer=off", "fixed_channel_mhz=860.5",
                "antennas=2,4", "work_mode=trigger", "password=1234"});
  ASSERT_EQ(r.rc, 0) << r.err;
  auto block = reader.Parameters();
  EXPECT_EQ(block[0], 20);
  EXPECT_EQ(block[2], 0);  // channel 1
  EXPECT_EQ(block[9], 3);  // trigger read
  // One bit per antenna, the first in bit 0: antennas 2 and 4 give 0x02 + 0x08 = 0x0A.
  EXPECT_EQ(block[17], 0x0A);
  EXPECT_EQ(block[20], 0);
  // The password is stored high byte first, unlike the address in a frame: 1234 is 0x04D2, so 4 *
  // 256 + 210.
  EXPECT_EQ(block[25] * 256 + block[26], 1234);
  EXPECT_EQ(block[27], 0x20);  // untouched bytes keep the reader's values

  r = Cli({"params", "get"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const auto lines = Lines(r.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "power=20"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "antennas=2,4"), lines.end());
  EXPECT_EQ(r.out.find("password"), std::string::npos);  // the secret stays hidden

  // The JSON printed is what "params set -" takes back.
  r = Cli({"--reveal-secrets", "params", "get", "--json"});
  ASSERT_EQ(r.rc, 0) << r.err;
  // Taken with secrets revealed, so the password is in the text and the whole block can be
  // compared after the restore.
  const std::string saved = r.out;
  ASSERT_TRUE(cli::json::Parse(saved));
  // Moves two fields away from the saved values; without this the restore below would pass even if
  // it wrote nothing.
  ASSERT_EQ(Cli({"params", "set", "power=5", "buzzer=on"}).rc, 0);
  r = Cli({"params", "set", "-"}, saved);
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(reader.Parameters(), block);

  // Defaults keep the reader's own encryption switch and password.
  r = Cli({"params", "defaults", "--save"});
  ASSERT_EQ(r.rc, 0) << r.err;
  // Bytes 25 and 26 still hold 1234 from the first step, so they are copied over the default
  // password before the comparison.
  auto expected = sim::DefaultParameters();
  expected[25] = block[25];
  expected[26] = block[26];
  EXPECT_EQ(reader.Parameters(), expected);
}

// The port does not exist, so exit code 0 shows that printing the defaults does not depend on
// opening it.
TEST(CliParams, DefaultsWithoutSaveNeedNoReader) {
  const auto r = RunCli({"--port", "/nonexistent/tty", "params", "defaults"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("power=30\n"), std::string::npos);
  EXPECT_NE(r.out.find("hop_channels_mhz=902.5,907,911.5,915.5,920,925.5\n"), std::string::npos);
  // The encryption settings are left out because the defaults never replace the reader's own.
  EXPECT_EQ(r.out.find("encryption"), std::string::npos);
}

TEST(CliParams, FieldsTheReaderDidNotTakeAreNamed) {
  StubbornReader stubborn("sim:stubborn-params");
  const auto r = RunCli({"--port", stubborn.name(), "params", "set", "power=12", "buzzer=off"});
  // The same exit code as a failed verify in encode: the command went through, but the read-back
  // differs. The message lists only power, although buzzer was sent too.
  EXPECT_EQ(r.rc, 6);
  EXPECT_EQ(r.err, "uhfctl: params set: the reader did not take: power (sent 12, reader has 30)\n");
}

TEST_F(CliReaderTest, InventoryFormats) {
  auto r = Cli({"inventory"});
  ASSERT_EQ(r.rc, 0) << r.err;
  auto lines = Lines(r.out);
  // One line for each of the three tags the reader starts with.
  ASSERT_EQ(lines.size(), 3u);
  // TIME EPC EXTRA
  const Bytes epc0 = reader.Bank(0, 1);
  EXPECT_NE(lines[0].find(" " + Hex(epc0, 4, 16) + " "), std::string::npos) << lines[0];
  // A 24-character time, a space, 24 EPC digits, a space and two digits of extra: 52 characters.
  EXPECT_EQ(lines[0].size(), 24u + 1 + 24 + 1 + 2);

  r = Cli({"inventory", "--csv"});
  lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 4u);
  // Lines() removes the \n only, so the \r of the CRLF ending is still there.
  EXPECT_EQ(lines[0], "time,epc,extra,uri\r");

  r = Cli({"inventory", "--json"});
  // Each line must parse as JSON by itself, so the output can be read line by line.
  for (const auto& line : Lines(r.out)) {
    const auto v = cli::json::Parse(line);
    ASSERT_TRUE(v) << line;
    ASSERT_TRUE(v->contains("epc"));
  }

  // Four rounds over three tags make 12 reads, which --unique folds into one line per tag with its
  // count.
  r = Cli({"inventory", "--watch", "--rounds", "4", "--interval", "0", "--unique"});
  ASSERT_EQ(r.rc, 0) << r.err;
  lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u);
  // 24 EPC digits and " 4 " make the 27 characters compared.
  EXPECT_EQ(lines[0].substr(0, 24 + 3), Hex(epc0, 4, 16) + " 4 ");
  EXPECT_NE(r.err.find("4 rounds, 12 reads, 3 distinct tags"), std::string::npos) << r.err;
}

// CSV as the window writes it (CRLF line ends), and without its header for
// appending to a file: two runs make one file with one header.
TEST_F(CliReaderTest, CsvCanBeAppended) {
  const auto first = Cli({"inventory", "--csv"});
  const auto more = Cli({"inventory", "--csv", "--no-header"});
  ASSERT_EQ(more.rc, 0) << more.err;
  const auto file = Lines(first.out + more.out);
  // Header and three tags from the first run, three tags from the second.
  ASSERT_EQ(file.size(), 7u);
  EXPECT_EQ(file[0], "time,epc,extra,uri\r");
  for (std::size_t i = 1; i < file.size(); ++i) {
    EXPECT_EQ(file[i].back(), '\r') << i;
    // Three commas separate the header's four columns.
    EXPECT_EQ(std::count(file[i].begin(), file[i].end(), ','), 3) << file[i];
    EXPECT_NE(file[i].rfind("time,", 0), 0u) << file[i];
  }

  const auto table = Cli({"inventory", "--unique", "--csv", "--no-header"});
  ASSERT_EQ(table.rc, 0) << table.err;
  const auto rows = Lines(table.out);
  ASSERT_EQ(rows.size(), 3u);
  // The --unique table has no leading time: a row starts with the EPC, then its count, 1 after a
  // single round.
  EXPECT_EQ(rows[0].rfind(Hex(reader.Bank(0, 1), 4, 16) + ",1,", 0), 0u) << rows[0];
  EXPECT_EQ(rows[0].back(), '\r');

  const auto alone = Cli({"inventory", "--no-header"});
  EXPECT_EQ(alone.rc, 2);
  EXPECT_EQ(alone.err, "uhfctl: inventory: --no-header goes with --csv\n");
}

}  // namespace

namespace {

TEST_F(CliReaderTest, TraceShowsEveryFrameWithThePasswordMasked) {
  auto r = Cli({"--trace", "--address", "1", "params", "set", "password=4660"});
  ASSERT_EQ(r.rc, 0) << r.err;
  // read, write, read back: three commands and three replies.
  const auto lines = Lines(r.err);
  int commands = 0;
  // Matches the start of a parameter command to address 1, up to its code 0x81; the comparison
  // adds 1 for each line that has it.
  for (const auto& line : lines) commands += line.find(" cmd 7C 01 00 81 ") != std::string::npos;
  EXPECT_EQ(commands, 3) << r.err;
  EXPECT_EQ(r.err.find(" 12 34 "), std::string::npos) << r.err;  // 4660 = 0x1234
  EXPECT_NE(r.err.find("**"), std::string::npos) << r.err;

  // Reads back the password stored by the first run; --reveal-secrets uncovers it both in the
  // trace and among the printed parameters.
  r = Cli({"--trace", "--reveal-secrets", "--address", "1", "params", "get"});
  EXPECT_NE(r.err.find(" 12 34 "), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("password=4660\n"), std::string::npos) << r.out;
}

// Under each frame line, what the frame says in the frame log's words: the
// same text the log's meaning column gives for those bytes.
TEST_F(CliReaderTest, TraceSaysWhatEachFrameMeansInTheFrameLogsWords) {
  // Checks the layout of every frame line and returns the meaning texts in order. With revealed
  // set it also works out each meaning again from the printed bytes and compares.
  auto meanings = [](const std::string& trace, bool revealed) {
    const auto lines = Lines(trace);
    std::vector<std::string> said;
    // Kept from one command to the reply after it, because a reply's meaning depends on which
    // command it answers.
    std::uint8_t code = 0, access = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // The first 10 characters are the time stamp and the next 5 the direction; substr throws on
      // a line shorter than 10.
      const std::string direction = lines[i].substr(10, 5);
      if (direction != " cmd " && direction != " rep ") continue;
      // A frame on the very last line gets an empty string here, which fails the check below
      // instead of reading past the end.
      const std::string next = i + 1 < lines.size() ? lines[i + 1] : "";
      // The meaning line carries the frame's stamp.
      EXPECT_EQ(next.substr(0, 15), lines[i].substr(0, 10) + " === ") << trace;
      dissect::FrameRow row;
      row.kind = direction == " cmd " ? dissect::Kind::Command : dissect::Kind::Reply;
      // Text that does not parse becomes no bytes; for a command, at(3) then throws.
      row.bytes = cli::ParseHexBytes(lines[i].substr(15)).value_or(Bytes{});
      if (row.kind == dissect::Kind::Command) {
        code = row.bytes.at(3);
        access = row.bytes.at(4);
      } else {
        row.answersCode = code;
        row.answersAccess = access;
      }
      // The round trip is in the event, not in the bytes.
      auto withoutRoundTrip = [](const std::string& text) {
        // Without a round trip in the text, rfind gives npos and substr keeps all of it, so
        // commands and replies take the same path.
        return text.substr(0, text.rfind(" · round trip "));
      };
      // Under masking the printed line lacks the password bytes, so the meaning cannot be worked
      // out again from it.
      if (revealed) {
        EXPECT_EQ(withoutRoundTrip(next.substr(15)),
                  withoutRoundTrip(dissect::FrameMeaning(row, true)));
      }
      said.push_back(next.substr(15));
    }
    return said;
  };

  auto r = Cli({"--trace", "--reveal-secrets", "params", "get"});
  ASSERT_EQ(r.rc, 0) << r.err;
  auto said = meanings(r.err, true);
  // The identification and the parameter read, each a command with its reply.
  ASSERT_EQ(said.size(), 4u) << r.err;
  EXPECT_EQ(said[0], "identify · broadcast · checksum ok");
  // rfind with position 0 tests for a prefix; the round trip time that follows differs from run to
  // run.
  EXPECT_EQ(said[1].rfind("reply · ok · version V1.02 · address 1 · checksum ok · round trip ", 0),
            0u)
      << said[1];
  EXPECT_EQ(said[2], "parameters read · checksum ok");
  EXPECT_EQ(said[3].rfind("reply · ok · work mode Timing read · power 30 · hopping · buzzer on · "
                          "encryption off · password 9427 · checksum ok · round trip ",
                          0),
            0u)
      << said[3];

  // Masked, the meaning keeps the secret too.
  r = Cli({"--trace", "--address", "1", "params", "get"});
  said = meanings(r.err, false);
  // --address leaves out the identification, so only the parameter read and its reply remain.
  ASSERT_EQ(said.size(), 2u) << r.err;
  EXPECT_NE(said[1].find("encryption off · password **** · checksum ok"), std::string::npos);
  // Looks for the password in decimal, as a meaning line would show it; in a frame line it would
  // be 24 D3.
  EXPECT_EQ(r.err.find("9427"), std::string::npos) << r.err;
}

}  // namespace

// SPDX-License-Identifier: Apache-2.0
// uhfctl's GS1 view against a virtual reader holding chosen EPCs and TIDs:
// decode, epc --decode, tid (and its shorter re-read), the uri in
// inventory, and encoding SGTINs through the batch.
#include <thread>

#include "cli/json.h"
#include "cli_fixture.h"
#include "common/hex_bytes.h"

namespace {

// Checks how uhfctl turns EPC and TID bytes into GS1 identities and GS1 numbers back into tag
// memory. The fixture's virtual reader holds an SGTIN, an SSCC and an EPC that is no GS1 encoding,
// and the same constants serve as input and as expected output. Decoding given bytes and refusing
// bad numbers run without a reader. The encoding tests write to a tag first and then start a
// second batch on it, which must leave it alone until a stop ends the wait.
constexpr const char* kSgtin = "3074257BF7194E4000001A85";
constexpr const char* kSscc = "311BA1B300CE0A6A83000000";
constexpr const char* kBlank = "E2801160200055E1A8B5001D";
// The tag URI names the scheme and the filter value 3 before the company prefix, item and serial;
// the id URI below leaves both out, so tags that differ only in the filter share it.
constexpr const char* kSgtinTag = "urn:epc:tag:sgtin-96:3.0614141.812345.6789";
constexpr const char* kSgtinId = "urn:epc:id:sgtin:0614141.812345.6789";

using testhex::Bytes;

class Gs1CliTest : public ::testing::Test {
 protected:
  // The options are filled in by a lambda called on the spot, since the reader takes them when it
  // is constructed.
  sim::VirtualReader reader{[] {
    sim::Options o;
    o.paced = false;
    o.epcs = {Bytes(kSgtin), Bytes(kSscc), Bytes(kBlank)};
    // 14 bytes: reads of more are refused, so tid must read again shorter.
    o.tids = {Bytes("E280110C2000778CF552094E0000")};
    return o;
  }()};

  // A fatal failure here makes gtest skip the test body, so no test runs against a reader that did
  // not start.
  void SetUp() override { ASSERT_TRUE(reader.Start()); }

  CliResult Cli(std::vector<std::string> args, const std::atomic<bool>* stop = nullptr) {
    // Put at the front because these options belong before the command name.
    args.insert(args.begin(), {"--port", reader.SlavePath(), "--timeout", "400"});
    return RunCli(args, "", stop);
  }
};

TEST(Gs1Cli, DecodeNeedsNoReader) {
  // The second argument is kBlank in lower case with spaces; the output has it joined and in upper
  // case. As no GS1 encoding it gets a raw URI with its length, 12 bytes or 96 bits.
  auto r = RunCli({"decode", kSgtin, "e2 80 11 60 20 00 55 e1 a8 b5 00 1d"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, std::string(kSgtin) + " " + kSgtinTag + " gtin=80614141123458 serial=6789\n" +
                       kBlank + " urn:epc:raw:96.x" + kBlank + "\n");

  r = RunCli({"decode", "--json", kSscc, kBlank});
  ASSERT_EQ(r.rc, 0) << r.err;
  const auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 2u);
  const auto sscc = cli::json::Parse(lines[0]);
  ASSERT_TRUE(sscc) << lines[0];
  // Emitting the parsed line again compares all members and their order at once. The SSCC is the
  // leading digit 0 of the reference, the prefix 952012, the remaining 3456789123 and the check
  // digit 5.
  EXPECT_EQ(cli::json::Emit(*sscc),
            R"({"epc":"311BA1B300CE0A6A83000000","scheme":"sscc-96","filter":0,)"
            R"("tag_uri":"urn:epc:tag:sscc-96:0.952012.03456789123",)"
            R"("uri":"urn:epc:id:sscc:952012.03456789123","company_prefix":"952012",)"
            R"("sscc":"095201234567891235"})");
  // A raw EPC keeps the filter member with null instead of dropping it, so readers of the JSON
  // find it in either case.
  EXPECT_NE(lines[1].find(R"("scheme":"raw","filter":null)"), std::string::npos) << lines[1];

  r = RunCli({"decode", "30zz"});
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(r.err.find("'30zz' is not hexadecimal"), std::string::npos) << r.err;
}

TEST_F(Gs1CliTest, EpcDecodeAndInventoryCarryTheIdentity) {
  auto r = Cli({"epc", "--decode"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, std::string(kSgtin) + " " + kSgtinTag + " gtin=80614141123458 serial=6789\n");

  r = Cli({"inventory", "--csv"});
  ASSERT_EQ(r.rc, 0) << r.err;
  auto lines = Lines(r.out);
  // A header and three tags, in the order of o.epcs.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[1].find(std::string(",") + kSgtinId), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find(",urn:epc:id:sscc:952012.03456789123"), std::string::npos);
  EXPECT_NE(lines[3].find(std::string(",urn:epc:raw:96.x") + kBlank), std::string::npos);

  r = Cli({"inventory", "--json"});
  lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u);
  const auto first = cli::json::Parse(lines[0]);
  // The member is looked up only once it is known to exist.
  ASSERT_TRUE(first && first->contains("uri")) << lines[0];
  EXPECT_EQ(cli::json::Emit((*first)["uri"]), std::string("\"") + kSgtinId + "\"");

  r = Cli({"inventory", "--unique"});
  lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u);
  // Only the end of the row is compared, as the tally's own columns come before the identity.
  EXPECT_EQ(lines[0].substr(lines[0].size() - std::string(kSgtinId).size()), kSgtinId);
}

TEST_F(Gs1CliTest, TidIsReadAgainShorterAndDecoded) {
  auto r = Cli({"tid"});
  ASSERT_EQ(r.rc, 0) << r.err;
  // After E2, the digits 801 hold the extended TID flag in their top bit and designer 001 in the
  // low nine; 10C is the model, 268 in the JSON below. The serial follows the 2000 header and
  // leaves out the final 0000.
  EXPECT_EQ(r.out,
            "E280110C2000778CF552094E0000 designer 001h Impinj, model 10Ch, serial "
            "778CF552094E\n");
  r = Cli({"tid", "--json"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find(R"("mdid":1,"maker":"Impinj","model_number":268,"xtid":true,)"
                       R"("serial":"778CF552094E")"),
            std::string::npos)
      << r.out;

  reader.SetTagCount(0);
  r = Cli({"tid"});
  EXPECT_EQ(r.rc, 5) << r.err;  // refused at every length: no tag
}

TEST_F(Gs1CliTest, EncodeWritesSgtinsAndLeavesThemAlone) {
  reader.SetTagCount(1);
  ASSERT_EQ(Cli({"write-epc", kBlank}).rc, 0);  // the first tag: not yet of this GTIN
  // Seven prefix digits split the GTIN into 8, 0614141, 12345 and the check digit 8. The leading 8
  // moves in front of the item, giving 0614141.812345, and with filter 3 and serial 6789 the
  // result must equal kSgtin.
  auto r = Cli({"encode", "--sgtin", "80614141123458", "--prefix-digits", "7", "--filter", "3",
                "--from", "6789", "--count", "1", "--verify", "--interval", "10"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, std::string("6789 ") + kSgtin + " " + kSgtinId + "\n");
  EXPECT_NE(r.err.find("next number 6790"), std::string::npos) << r.err;

  // The tag now carries this GTIN: a second batch waits for another tag.
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
  });
  // Filter 1 and serial 7000 both differ from what the tag holds, yet it counts as done: the match
  // rests on the GTIN. With no --count, the stop is what ends the wait.
  r = Cli({"encode", "--sgtin", "80614141123458", "--prefix-digits", "7", "--filter", "1", "--from",
           "7000", "--interval", "10"},
          &stop);
  stopper.join();
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("already has the pattern"), std::string::npos) << r.err;
}

// A 198-bit EPC goes in with its length in the PC word (13 words), is read
// back whole, and a later 96-bit EPC sets the length back.
TEST_F(Gs1CliTest, WideEncodingsSetTheEpcLength) {
  reader.SetTagCount(1);
  // 274877906944 is 2^38, one more than the 38-bit serial of sgtin-96 can hold, so the wide scheme
  // is needed.
  auto r = Cli({"encode", "--sgtin", "80614141123458", "--prefix-digits", "7", "--filter", "3",
                "--from", "274877906944", "--scheme", "sgtin-198", "--count", "1", "--verify",
                "--interval", "10"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const auto words = Lines(r.out);
  ASSERT_EQ(words.size(), 1u);
  // The serial's 12 digits and a space come to 13 characters. 198 bits fill 13 words of 16 bits,
  // which is 26 bytes or 52 hex digits.
  const std::string epc = words[0].substr(13, 52);
  EXPECT_EQ(words[0], "274877906944 " + epc + " urn:epc:id:sgtin:0614141.812345.274877906944");
  auto bank = reader.Bank(0, 1);
  // Bank 1 starts with two CRC bytes, then the PC word, whose top five bits count the EPC words:
  // 13 << 11 is 0x6800, and 6 << 11 is the 0x3000 expected later. The EPC starts at byte 4.
  EXPECT_EQ(bank[2] << 8 | bank[3], 0x6800) << "PC word: 13 EPC words";
  EXPECT_EQ(std::vector<std::uint8_t>(bank.begin() + 4, bank.begin() + 30), Bytes(epc));

  // The tag now holds this batch's EPC, though the inventory shows its
  // first 96 bits only: a second batch leaves it alone.
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
  });
  r = Cli({"encode", "--sgtin", "80614141123458", "--prefix-digits", "7", "--filter", "3", "--from",
           "274877906950", "--scheme", "sgtin-198", "--interval", "10"},
          &stop);
  stopper.join();
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("tag " + epc + " already has the pattern"), std::string::npos) << r.err;

  r = Cli({"write-epc", kSgtin, "--verify"});
  ASSERT_EQ(r.rc, 0) << r.err;
  bank = reader.Bank(0, 1);
  EXPECT_EQ(bank[2] << 8 | bank[3], 0x3000) << "PC word: 6 EPC words";
  // Reading back just the 96-bit EPC shows that nothing of the wider one is left in view.
  EXPECT_EQ(Cli({"epc", "--decode"}).out,
            std::string(kSgtin) + " " + kSgtinTag + " gtin=80614141123458 serial=6789\n");
}

// What decode shows raw, it says why on stderr: the field of a GS1 encoding
// that does not fit, or that the bytes look like a TID, which tid --decode
// decodes without a reader.
TEST(Gs1Cli, DecodeSaysWhyItShowsRaw) {
  // The first EPC has all 34 reference bits set, which is 17179869183 and one digit too long. The
  // second is kSscc with its last bit flipped. The third starts like a TID. None of this is an
  // error: the status stays 0.
  auto r = RunCli({"decode", "31143A1B33FFFFFFFF000000", "311BA1B300CE0A6A83000001",
                   "E280110C2000778CF552094E"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(Lines(r.out).size(), 3u);
  EXPECT_EQ(r.err,
            "decode: 31143A1B33FFFFFFFF000000 is shown raw, not a valid sscc-96: the serial "
            "reference 17179869183 has more than 10 digits\n"
            "decode: 311BA1B300CE0A6A83000001 is shown raw, not a valid sscc-96: the 24 bits "
            "after the reference are not zero\n"
            "decode: E280110C2000778CF552094E looks like a TID; `uhfctl tid --decode "
            "E280110C2000778CF552094E` decodes it, no reader needed\n");

  // This port cannot be opened, so status 0 shows that decoding a given TID never tries it.
  r = RunCli({"--port", "/dev/null/none", "tid", "--decode", "E280110C2000778CF552094E"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out,
            "E280110C2000778CF552094E designer 001h Impinj, model 10Ch, serial 778CF552094E\n");
  // Bytes and --decode need each other; either one alone is a usage error.
  EXPECT_EQ(RunCli({"tid", "E280110C2000778CF552094E"}).rc, 2);
  EXPECT_EQ(RunCli({"tid", "--decode"}).rc, 2);
}

TEST(Gs1Cli, EncodeRefusesWhatTheSchemeCannotHoldBeforeSendingAnything) {
  // 274877906944 is one past the 38-bit serial, and 0123 would lose its leading zero as a number.
  // For the SSCC, --sscc takes the leading digit and the prefix, so six prefix digits mean seven
  // in all, and the serial reference has room for ten.
  const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
      {{"--sgtin", "80614141123458", "--prefix-digits", "7", "--filter", "3", "--from",
        "274877906944"},
       "sgtin-198 holds it"},
      {{"--sgtin", "80614141123458", "--prefix-digits", "7", "--filter", "3", "--from", "0123"},
       "sgtin-198 holds it"},
      {{"--sgtin", "80614141123459", "--prefix-digits", "7", "--filter", "3", "--from", "1"},
       "check digit 9, expected 8"},
      {{"--sgtin", "80614141123458", "--filter", "3", "--from", "1"}, "needs --prefix-digits"},
      {{"--sgtin", "80614141123458", "--prefix-digits", "7", "--filter", "3", "--from", "1",
        "--scheme", "sscc-96"},
       "does not go with --sgtin"},
      {{"--sscc", "0952012", "--prefix-digits", "6", "--filter", "0", "--from", "12345678901"},
       "--from 12345678901 is too long for the SSCC's serial reference: 10 digits beside a "
       "6-digit company prefix"},
      {{"--sscc", "09520123", "--prefix-digits", "6", "--filter", "0", "--from", "1"},
       "the 6-digit company prefix (7 digits), got 8"},
  };
  for (const auto& [options, says] : rows) {
    // The port cannot be opened, which would give 3; status 2 therefore shows that the numbers
    // were checked first.
    std::vector<std::string> args = {"--port", "/dev/null/none", "encode"};
    args.insert(args.end(), options.begin(), options.end());
    const auto r = RunCli(args);
    EXPECT_EQ(r.rc, 2) << r.err;
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
  }
}

}  // namespace

// SPDX-License-Identifier: Apache-2.0
// The GS1 EPC codec against GS1's example encodings (each checked bit by
// bit), the rows that must stay raw, refusals, and a seeded round trip.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/hex_bytes.h"
#include "gs1/epc_decode.h"
#include "gs1/epc_encode.h"

namespace {

using testhex::Bytes;

// Checks the GS1 codec in both directions: known bytes to fields and URIs, keys and fields to
// bytes, and random fields through both. Hex renders encoder output so that it can be compared
// with the same strings that feed the decoder. Decoding never reports an error as such; bytes that
// are no valid encoding give a raw URI and decoded() is false. Encoding instead returns an error
// text, which the refusal rows search for the reason.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string s;
  // Two hexadecimal digits and the terminating null that snprintf writes.
  char b[3];
  for (auto v : bytes) {
    std::snprintf(b, sizeof b, "%02X", v);
    s += b;
  }
  return s;
}

// The key is looked up by name because its kind depends on the scheme: gtin, sscc, grai, giai, gln
// or manager.
struct Vector {
  std::string hex, tagUri, uri, keyName, key;
};

// The 22 digits and 30 zeros make 26 bytes, or 208 bits, the whole bytes needed for 198 bits. The
// serial is text in 7-bit characters, so 6789 takes 28 bits and the rest is zero.
const std::string kSgtin198 = "3674257BF7194E5B3770E4" + std::string(30, '0');

// The key is not the URI's digits in order. For 0614141.812345 the leading 8 of the reference
// moves to the front, then come 0614141 and 12345, and the check digit 8 closes it:
// 80614141123458.
const Vector kVectors[] = {
    {"3074257BF7194E4000001A85", "urn:epc:tag:sgtin-96:3.0614141.812345.6789",
     "urn:epc:id:sgtin:0614141.812345.6789", "gtin", "80614141123458"},
    {"311BA1B300CE0A6A83000000", "urn:epc:tag:sscc-96:0.952012.03456789123",
     "urn:epc:id:sscc:952012.03456789123", "sscc", "095201234567891235"},
    {"3174257BF4499602D2000000", "urn:epc:tag:sscc-96:3.0614141.1234567890",
     "urn:epc:id:sscc:0614141.1234567890", "sscc", "106141412345678908"},
    {"3376451FD40C0E400000162E", "urn:epc:tag:grai-96:3.9521141.12345.5678",
     "urn:epc:id:grai:9521141.12345.5678", "grai",
     "0952114112345"
     "45678"},
    {"3476451FD40000000000162E", "urn:epc:tag:giai-96:3.9521141.5678",
     "urn:epc:id:giai:9521141.5678", "giai", "95211415678"},
    {"3276451FD46072000000162E", "urn:epc:tag:sgln-96:3.9521141.12345.5678",
     "urn:epc:id:sgln:9521141.12345.5678", "gln", "9521141123454"},
    {"3500E86F8000A9E000000586", "urn:epc:tag:gid-96:952056.2718.1414",
     "urn:epc:id:gid:952056.2718.1414", "manager", "952056"},
    {kSgtin198, "urn:epc:tag:sgtin-198:3.0614141.812345.6789",
     "urn:epc:id:sgtin:0614141.812345.6789", "gtin", "80614141123458"},
};

TEST(EpcDecode, GivesTheUrisAndKeyOfEachExample) {
  for (const auto& v : kVectors) {
    SCOPED_TRACE(v.hex);
    const auto epc = gs1::DecodeEpc(Bytes(v.hex));
    EXPECT_TRUE(epc.decoded());
    EXPECT_EQ(epc.tagUri, v.tagUri);
    EXPECT_EQ(epc.uri, v.uri);
    // A null pointer means there is no key of that name, so the test must stop before the
    // dereference.
    ASSERT_NE(epc.Key(v.keyName), nullptr);
    EXPECT_EQ(*epc.Key(v.keyName), v.key);
  }
}

// The prefix is stored as a number, so its leading zero has to be restored from the partition:
// partition 5 means 7 digits, which makes 614141 into 0614141.
TEST(EpcDecode, KeepsTheFieldsTheirZeroPadding) {
  const auto e = gs1::DecodeEpc(Bytes("3074257BF7194E4000001A85"));
  EXPECT_EQ(e.name, "sgtin-96");
  EXPECT_EQ(e.filter, 3);
  EXPECT_EQ(e.partition, 5);
  EXPECT_EQ(e.companyPrefix, "0614141");
  EXPECT_EQ(e.reference, "812345");
  EXPECT_EQ(e.serial, "6789");
  EXPECT_EQ(gs1::Describe(e),
            "urn:epc:id:sgtin:0614141.812345.6789 (GTIN 80614141123458, serial 6789)");
}

TEST(EpcDecode, AnythingNotAValidEncodingIsRaw) {
  struct Row {
    const char* why;
    std::string hex;
    // A recognised header can still give a scheme name although the content is not decoded, as in
    // the gdti-96 row, so the name alone does not show success.
    const char* name;
  };
  // A valid header is not enough, since field values are checked too. An item reference of 20 one
  // bits is 1048575, seven digits where partition 5 allows six. Changing 74 to 7C in the second
  // byte keeps filter 3 but turns partition 5 into 7, which does not exist.
  const Row rows[] = {
      {"a blank tag's E2 header", "E2801160200055E1A8B5001D", "raw"},
      {"all zero", "000000000000000000000000", "raw"},
      {"partition 7", "307C257BF7194E4000001A85", "raw"},
      {"SSCC-96 with bits in its last 24", "311BA1B300CE0A6A83000001", "raw"},
      {"SGTIN-96 cut short", "3074257BF7194E400000", "raw"},
      {"SGTIN-96 with two bytes more", "3074257BF7194E4000001A850000", "raw"},
      {"item reference of 7 digits in 6", "3074257BF7FFFFC000001A85", "raw"},
      {"company prefix of 8 digits in 7", "3077FFFFFF194E4000001A85", "raw"},
      {"SGTIN-198 serial with a character after its end",
       kSgtin198.substr(0, 22) + "0041" + std::string(26, '0'), "raw"},
      {"SGTIN-198 serial with a control character",
       "3674257BF7194E"
       "02" +
           std::string(36, '0'),
       "raw"},
      {"a GS1 header not decoded here", "2C74257BF7194E4000001A85", "gdti-96"},
      {"no bytes", "", "raw"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    const auto bytes = Bytes(r.hex);
    const auto e = gs1::DecodeEpc(bytes);
    EXPECT_FALSE(e.decoded());
    EXPECT_EQ(e.name, r.name);
    EXPECT_EQ(e.uri, gs1::RawUri(bytes));
    // For raw results both URIs are the same, so a caller can show either without checking
    // decoded() first.
    EXPECT_EQ(e.tagUri, e.uri);
  }
  // The number before the x is the length in bits: 12 bytes give 96.
  EXPECT_EQ(gs1::RawUri(Bytes("3074257BF7194E4000001A85")),
            "urn:epc:raw:96.x3074257BF7194E4000001A85");
}

TEST(EpcEncode, KeysGiveTheExampleBytes) {
  using gs1::Scheme;
  struct Row {
    Scheme scheme;
    const char* key;
    int prefixDigits, filter;
    const char* serial;
    std::string hex;
  };
  // The prefix length is passed separately because the key's digits do not show where the company
  // prefix ends. A GRAI key is accepted with its leading 0 or without it, and both give the same
  // bytes. For GIAI the key holds just the prefix, and the asset reference comes in as the serial.
  const Row rows[] = {
      {Scheme::Sgtin96, "80614141123458", 7, 3, "6789", "3074257BF7194E4000001A85"},
      {Scheme::Sgtin198, "80614141123458", 7, 3, "6789", kSgtin198},
      {Scheme::Sscc96, "095201234567891235", 6, 0, "", "311BA1B300CE0A6A83000000"},
      {Scheme::Sscc96, "106141412345678908", 7, 3, "", "3174257BF4499602D2000000"},
      {Scheme::Grai96, "09521141123454", 7, 3, "5678", "3376451FD40C0E400000162E"},
      {Scheme::Grai96, "9521141123454", 7, 3, "5678", "3376451FD40C0E400000162E"},
      {Scheme::Giai96, "9521141", 7, 3, "5678", "3476451FD40000000000162E"},
      {Scheme::Sgln96, "9521141123454", 7, 3, "5678", "3276451FD46072000000162E"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.key);
    const auto e = gs1::EncodeKey(r.scheme, r.key, r.prefixDigits, r.filter, r.serial);
    ASSERT_TRUE(e.ok()) << e.error;
    EXPECT_EQ(Hex(e.bytes), r.hex);
  }
  // A GID has no key with a check digit, so its three numbers are given as fields.
  const auto gid = gs1::Encode({gs1::Scheme::Gid96, 0, "952056", "2718", "1414"});
  ASSERT_TRUE(gid.ok()) << gid.error;
  EXPECT_EQ(Hex(gid.bytes), "3500E86F8000A9E000000586");
}

TEST(EpcEncode, RefusesWhatTheSchemeCannotHoldAndSaysWhy) {
  using gs1::Scheme;
  struct Row {
    Scheme scheme;
    const char* key;
    int prefixDigits;
    const char* serial;
    const char* says;
  };
  // 274877906944 is 2 to the power 38, one more than the 38-bit serial of SGTIN-96 can hold.
  // Serial 0123 is refused as well, since a number would lose the leading zero and decode as 123.
  const Row rows[] = {
      {Scheme::Sgtin96, "80614141123458", 7, "274877906944", "sgtin-198 holds it"},
      {Scheme::Sgtin96, "80614141123458", 7, "0123", "sgtin-198 holds it"},
      {Scheme::Sgtin96, "80614141123458", 7, "A1", "sgtin-198 holds it"},
      {Scheme::Sgtin96, "80614141123459", 7, "1", "check digit 9, expected 8"},
      {Scheme::Sgtin96, "8061414112345", 7, "1", "must be 14 digits"},
      {Scheme::Sgtin96, "80614141123458", 13, "1", "6 to 12 digits"},
      {Scheme::Sgtin198, "80614141123458", 7, "123456789012345678901", "1 to 20 characters"},
      {Scheme::Sgtin198, "80614141123458", 7, "a b", "does not allow (' ')"},
      {Scheme::Sscc96, "095201234567891235", 6, "1", "sscc-96 has no serial"},
      {Scheme::Grai96, "19521141123454", 7, "1", "must start with 0"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.serial);
    const auto e = gs1::EncodeKey(r.scheme, r.key, r.prefixDigits, 0, r.serial);
    EXPECT_FALSE(e.ok());
    // Only part of the message is matched, so its wording may change around that part.
    EXPECT_NE(e.error.find(r.says), std::string::npos) << e.error;
  }
  // The filter has three bits, so 8 is the first value that does not fit.
  EXPECT_NE(gs1::Encode({gs1::Scheme::Sgtin96, 8, "0614141", "812345", "1"}).error.find("0 to 7"),
            std::string::npos);
}

// Escaping belongs to the URI alone: the serial field keeps the slash and percent sign as they
// were encoded.
TEST(EpcEncode, EscapesSlashAndPercentInTheUri) {
  const auto e = gs1::EncodeKey(gs1::Scheme::Sgtin198, "80614141123458", 7, 1, "A/1%");
  ASSERT_TRUE(e.ok()) << e.error;
  const auto d = gs1::DecodeEpc(e.bytes);
  EXPECT_EQ(d.serial, "A/1%");
  EXPECT_EQ(d.uri, "urn:epc:id:sgtin:0614141.812345.A%2F1%25");
}

// Fields drawn from a fixed seed: every scheme and partition, encoded and
// decoded back to the same fields.
TEST(EpcRoundTrip, EncodeThenDecodeGivesTheFieldsBack) {
  using gs1::Scheme;
  // The generator's sequence is fixed by the C++ standard, and taking remainders avoids library
  // distributions whose results may differ. Adding or moving a draw changes all the cases after
  // it.
  std::mt19937_64 random(20261215);
  // There is no space here, because the encoder refuses it in a serial.
  const std::string alphabet =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!\"%&'()*+,-./:;<=>?_";
  auto digits = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + random() % 10);
    return s;
  };
  // Keeps the top bits, so the result is below 2 to that power and has no leading zeros. The width
  // must be 1 to 64, since shifting by 64 is undefined.
  auto integer = [&](int bits) { return std::to_string(random() >> (64 - bits)); };
  auto text = [&](int most) {
    std::string s(1 + random() % most, ' ');
    for (char& c : s) c = alphabet[random() % alphabet.size()];
    return s;
  };
  const Scheme schemes[] = {Scheme::Sgtin96, Scheme::Sgtin198, Scheme::Sscc96,  Scheme::Sgln96,
                            Scheme::Sgln195, Scheme::Grai96,   Scheme::Grai170, Scheme::Giai96,
                            Scheme::Giai202, Scheme::Gid96};
  for (int i = 0; i < 2000; ++i) {
    const int k = static_cast<int>(random() % std::size(schemes));
    const int cp = 6 + static_cast<int>(random() % 7);
    gs1::EpcFields f{schemes[k], static_cast<int>(random() % 8), digits(cp), {}, {}};
    // With a 7-digit prefix grow is 5, so an SGTIN reference gets 6 digits and an SSCC reference
    // 10. With 12 digits it is 0, and the SGLN and GRAI references are empty.
    const int grow = 12 - cp;  // digits the second field gains as the prefix shrinks
    switch (schemes[k]) {
      case Scheme::Sgtin96:
        f.reference = digits(1 + grow);
        f.serial = integer(38);
        break;
      case Scheme::Sgtin198:
        f.reference = digits(1 + grow);
        f.serial = text(20);
        break;
      case Scheme::Sscc96: f.reference = digits(5 + grow); break;
      case Scheme::Sgln96:
        f.reference = digits(grow);
        f.serial = integer(41);
        break;
      case Scheme::Sgln195:
        f.reference = digits(grow);
        f.serial = text(20);
        break;
      case Scheme::Grai96:
        f.reference = digits(grow);
        f.serial = integer(38);
        break;
      case Scheme::Grai170:
        f.reference = digits(grow);
        f.serial = text(16);
        break;
      // A 12-digit prefix leaves the fewest bits for the reference, 42, so this width fits every
      // partition.
      case Scheme::Giai96: f.reference = integer(42); break;
      // Prefix and reference together come to at most 30 characters, whatever the split.
      case Scheme::Giai202: f.reference = text(18 + grow); break;
      case Scheme::Gid96:
        // GID has neither filter nor partition, so the prefix drawn above is replaced by a plain
        // 28-bit number and -1 stands for no filter.
        f.filter = -1;
        f.companyPrefix = integer(28);
        f.reference = integer(24);
        f.serial = integer(36);
        break;
      default: break;
    }
    SCOPED_TRACE(std::string(gs1::SchemeName(f.scheme)) + " " + f.companyPrefix + "." +
                 f.reference + "." + f.serial);
    const auto e = gs1::Encode(f);
    ASSERT_TRUE(e.ok()) << e.error;
    const auto d = gs1::DecodeEpc(e.bytes);
    ASSERT_EQ(d.scheme, f.scheme) << d.uri;
    EXPECT_EQ(d.companyPrefix, f.companyPrefix);
    EXPECT_EQ(d.reference, f.reference);
    EXPECT_EQ(d.serial, f.serial);
    EXPECT_EQ(d.filter, f.scheme == Scheme::Gid96 ? -1 : f.filter);
  }
}

}  // namespace

// SPDX-License-Identifier: Apache-2.0
// The identification frame and the decoding of the reader's identity.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "reader/identity.h"

using reader::BuildIdentify;
using reader::DecodeIdentity;
using reader::ReaderIdentity;

namespace {

TEST(Identity, FrameGoesToTheBroadcastAddress) {
  const CommandFrame f = BuildIdentify();
  EXPECT_EQ(std::vector<std::uint8_t>(f.Bytes().begin(), f.Bytes().end()),
            (std::vector<std::uint8_t>{0x7C, 0xFF, 0xFF, 0x82, 0x32, 0x00, 0xD2}));
}

// A 41-byte reply (length byte 0x22) with these bytes at 25-29 and 35-39.
std::vector<std::uint8_t> Reply(const char* version, const char* digits) {
  std::vector<std::uint8_t> rx(41, 0);
  const std::uint8_t head[] = {0xCC, 0xFF, 0xFF, 0x82, 0x00, 0x22};
  std::memcpy(rx.data(), head, sizeof head);
  std::memcpy(rx.data() + 25, version, std::strlen(version));
  std::memcpy(rx.data() + 35, digits, std::strlen(digits));
  return rx;
}

TEST(Identity, DecodesVersionAndAddress) {
  const struct {
    const char* version;
    const char* digits;
    const char* decodedVersion;
    std::int32_t address;
  } cases[] = {
      {"V1.02", "00001", "V1.02", 1},     {"V1.02", "12345", "V1.02", 12345},
      {"V1.02", "0A0B1", "V1.02", 1},                           // letters add nothing
      {"V1.02", "99999", "V1.02", 99999}, {"AB", "", "AB", 0},  // zero bytes end the text
      {"", "65535", "", 65535},           // short reply: no version characters
      {"V1.02", " 9 9 ", "V1.02", 9090},  // blanks add nothing
  };
  for (const auto& c : cases) {
    const auto rx = Reply(c.version, c.digits);
    const ReaderIdentity id = DecodeIdentity(rx);
    EXPECT_EQ(id.version, c.decodedVersion) << c.digits;
    EXPECT_EQ(id.address, c.address) << c.digits;
  }
}

TEST(Identity, VersionBytesAreTakenAsTheyAre) {
  auto rx = Reply("", "");
  const std::uint8_t bytes[] = {'v', 0xB0, '2', 0x7F, '!'};
  std::memcpy(rx.data() + 25, bytes, sizeof bytes);
  rx[30] = 'X';  // beyond the five version bytes
  EXPECT_EQ(DecodeIdentity(rx).version, std::string("v\xB0"
                                                    "2\x7F!"));
}

TEST(Identity, AddressCarriedInLaterFramesIsItsLow16Bits) {
  const CommandFrame f = BuildCommand(99999, 0x81, wire::kAccessFetch);
  EXPECT_EQ(f.bytes[1], 0x9F);
  EXPECT_EQ(f.bytes[2], 0x86);
}

}  // namespace

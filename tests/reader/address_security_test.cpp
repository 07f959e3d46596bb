// SPDX-License-Identifier: Apache-2.0
#include "reader/address_security.h"

#include <gtest/gtest.h>

#include <vector>
using reader::BuildEncrypt;
using reader::BuildSetAddressTo;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Sent(const CommandFrame& f) { return {f.Bytes().begin(), f.Bytes().end()}; }

TEST(SetAddressFrame, NewAddressLowByteFirst) {
  // The new address 0x0A0F goes out as 0F 0A, like address 1 as 01 00. The last byte brings the
  // sum to zero modulo 256: 0x14B + 0xB5 = 0x200.
  EXPECT_EQ(Sent(BuildSetAddressTo(1, 0x0A0F)),
            (Bytes{0x7C, 0x01, 0x00, 0x82, 0x31, 0x02, 0x0F, 0x0A, 0xB5}));
}

TEST(EncryptFrame, AsSent) {
  EXPECT_EQ(Sent(BuildEncrypt(1)), (Bytes{0x7C, 0x01, 0x00, 0x30, 0x31, 0x00, 0x22}));
}

}  // namespace

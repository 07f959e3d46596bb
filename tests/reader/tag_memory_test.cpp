// SPDX-License-Identifier: Apache-2.0
#include "reader/tag_memory.h"

#include <gtest/gtest.h>

#include <vector>
using reader::BuildEpcRead;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Sent(const CommandFrame& f) { return {f.Bytes().begin(), f.Bytes().end()}; }

TEST(TagMemoryFrames, ReadFramesAsSent) {
  EXPECT_EQ(Sent(BuildEpcRead(1)), (Bytes{0x7C, 0x01, 0x00, 0x10, 0x32, 0x00, 0x41}));
  // The address goes low byte first.
  EXPECT_EQ(Sent(BuildEpcRead(0x1234)), (Bytes{0x7C, 0x34, 0x12, 0x10, 0x32, 0x00, 0xFC}));
  // Two words from word 2 of the EPC bank.
  EXPECT_EQ(Sent(BuildMemoryReadWords(1, reader::Bank::Epc, 2, 2)),
            (Bytes{0x7C, 0x01, 0x00, 0x12, 0x32, 0x03, 0x01, 0x02, 0x02, 0x37}));
}

TEST(TagMemoryFrames, WriteCarriesWordCountPlusThreeAsLengthByte) {
  // An odd byte count still counts a whole word.
  EXPECT_EQ(Sent(BuildMemoryWriteWords(1, reader::Bank::User, 0, {0x0A, 0x0B, 0x0C})),
            (Bytes{0x7C, 0x01, 0x00, 0x12, 0x31, 0x05, 0x03, 0x00, 0x02, 0x0A, 0x0B, 0x0C, 0x15}));
}

}  // namespace

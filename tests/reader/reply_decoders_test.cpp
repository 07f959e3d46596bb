// SPDX-License-Identifier: Apache-2.0
// From an exchange's result to each operation's outcome: the exchange's own
// failures, the status byte, and replies too short for what they carry.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "reader/session.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A result as the link leaves it: the reply's bytes as they arrived.
struct Exchanged {
  explicit Exchanged(Bytes reply, exchange::Outcome outcome = exchange::Outcome::Reply)
      : bytes(std::move(reply)) {
    result.outcome = outcome;
    // The view is taken from the member, since the parameter has been moved from by now and ends
    // with the constructor.
    result.reply = bytes;
  }
  Exchanged(const Exchanged&) = delete;  // the result views the bytes
  Bytes bytes;
  exchange::Result result;
};

// Every decoder's failure for one result, in a fixed order.
std::vector<reader::Failure> Failures(const exchange::Result& r, int memoryBytes = 4) {
  // The expected lists below are matched by position, so a decoder added or moved here changes
  // them as well.
  return {reader::IdentityFrom(r).failure,
          reader::ParametersFrom(r).failure,
          reader::AcceptedFrom(r).failure,
          reader::EpcFrom(r).failure,
          reader::MemoryFrom(r, memoryBytes).failure,
          reader::InventoryFrom(r).failure};
}

TEST(ReplyDecoders, ExchangeFailuresPassThroughEveryDecoder) {
  using O = exchange::Outcome;
  using F = reader::Failure;
  const struct {
    O outcome;
    F failure;
  } cases[] = {{O::NoReply, F::NoReply},
               {O::PortClosed, F::PortClosed},
               {O::PortLost, F::PortLost},
               {O::NotWritten, F::NotWritten}};
  // A whole, successful reply in the buffer must not matter.
  const Bytes reply(60, 0x00);
  for (const auto& c : cases) {
    const Exchanged e(reply, c.outcome);
    // Six copies, one for each decoder in Failures: the outcome is judged before any byte of the
    // reply.
    EXPECT_EQ(Failures(e.result), std::vector<F>(6, c.failure)) << exchange::OutcomeName(c.outcome);
  }
}

// The identification does not look at the status byte, so it succeeds where the other five report
// a refusal.
TEST(ReplyDecoders, RefusalFailsAllButTheIdentification) {
  using F = reader::Failure;
  for (std::uint8_t status : {0x01, 0x02, 0xFF}) {
    Bytes reply(60, 0x00);
    reply[0] = 0xCC;
    reply[4] = status;
    reply[5] = 40;  // long enough for everything
    const Exchanged e(reply);
    // For the inventory this also fixes the order of its tests: byte 5 reads as 40 records and
    // byte 6 as length 0, which would be Incomplete if the status were not judged first.
    EXPECT_EQ(Failures(e.result),
              (std::vector<F>{F::None, F::Refused, F::Refused, F::Refused, F::Refused, F::Refused}))
        << int(status);
  }
}

// The buffer holds 60 bytes in every case and only the length byte changes, so the decoders must
// go by the announced length. Parameters need 27, an EPC 1 + 12, and memory one more than the
// bytes asked for: 5 for four, 7 for six.
TEST(ReplyDecoders, ReadsNeedEveryByteTheyShow) {
  const struct {
    const char* what;
    std::uint8_t length;  // the reply's length byte
    bool parameters, epc, memory4, memory6;
  } cases[] = {
      {"27 data bytes: up to the password's low byte", 27, true, true, true, true},
      {"26: the password's low byte is missing", 26, false, true, true, true},
      {"13: count byte and 12 EPC bytes", 13, false, true, true, true},
      {"12: one EPC byte short", 12, false, false, true, true},
      {"7: word count and six bytes", 7, false, false, true, true},
      {"5: word count and four bytes", 5, false, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes reply(60, 0x00);
    reply[0] = 0xCC;
    reply[5] = c.length;
    const Exchanged e(reply);
    EXPECT_EQ(reader::ParametersFrom(e.result).ok(), c.parameters);
    EXPECT_EQ(reader::EpcFrom(e.result).ok(), c.epc);
    EXPECT_EQ(reader::MemoryFrom(e.result, 4).ok(), c.memory4);
    EXPECT_EQ(reader::MemoryFrom(e.result, 6).ok(), c.memory6);
    // Compares two truth values: the failure must be Incomplete exactly when six bytes are not
    // covered, so another kind of failure does not pass.
    EXPECT_EQ(reader::MemoryFrom(e.result, 6).failure == reader::Failure::Incomplete, !c.memory6);
  }
}

// A whole reply takes 7 + count x length + 1 bytes: two records of four need 16, and the third
// case holds 12. The whole one succeeds although its records fail their own checksums, so a bad
// record is not a failed exchange. Length 0 is Incomplete even though the sum, 8, matches what
// arrived.
TEST(ReplyDecoders, InventoryAnnouncingRecordsItDoesNotHoldIsIncomplete) {
  using F = reader::Failure;
  const struct {
    const char* what;
    Bytes reply;
    F failure;
  } cases[] = {
      {"no records", {0xCC, 0x01, 0x00, 0x11, 0x00, 0x00, 0x0E, 0x00}, F::None},
      {"two records of four bytes, whole",
       {0xCC, 0x01, 0x00, 0x11, 0x00, 2, 4, 1, 2, 3, 0, 4, 5, 6, 0, 0},
       F::None},
      {"two records announced, one held",
       {0xCC, 0x01, 0x00, 0x11, 0x00, 2, 4, 1, 2, 3, 0, 0},
       F::Incomplete},
      {"records of no length", {0xCC, 0x01, 0x00, 0x11, 0x00, 5, 0, 0}, F::Incomplete},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The temporary lasts until the end of the full expression, so the bytes its result views are
    // still there while the decoder runs.
    EXPECT_EQ(reader::InventoryFrom(Exchanged(c.reply).result).failure, c.failure);
  }
}

TEST(ReplyDecoders, RecordsComeFromTheirPositions) {
  // Length 0x0D covers the count byte at position 6 and twelve EPC bytes at 7 to 18; the closing
  // FF must stay out of the value.
  const Exchanged epc({0xCC, 0x01, 0x00, 0x10, 0x00, 0x0D, 0x30, 0xE2, 0x00, 0x30,
                       0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x01, 0xFF});
  EXPECT_EQ(reader::EpcFrom(epc.result).value,
            (Bytes{0xE2, 0x00, 0x30, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x01}));

  const Exchanged memory({0xCC, 0x01, 0x00, 0x12, 0x00, 0x05, 0x30, 0x11, 0x22, 0x33, 0x44, 0x55});
  // Data starts at position 7, after the word count, and the caller's number decides how much is
  // taken: 55 is left out, and asking for none gives an empty value.
  EXPECT_EQ(reader::MemoryFrom(memory.result, 4).value, (Bytes{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(reader::MemoryFrom(memory.result, 2).value, (Bytes{0x11, 0x22}));
  EXPECT_TRUE(reader::MemoryFrom(memory.result, 0).value.empty());

  // Block bytes 0..26 are positions 6..32; byte 27 was not sent and reads 0.
  Bytes parameters(33, 0x00);
  parameters[0] = 0xCC;
  parameters[5] = 27;
  // Counting from 1 makes each byte differ from its neighbours and from the zero fill, so a block
  // read one position off would show.
  for (int i = 0; i < 27; ++i) parameters[6 + i] = static_cast<std::uint8_t>(i + 1);
  // The reply is gone after this line while the block is still read below, so the decoded value
  // must hold its own bytes.
  const auto block = reader::ParametersFrom(Exchanged(parameters).result);
  ASSERT_TRUE(block.ok());
  EXPECT_EQ(block.value[0], 1);
  EXPECT_EQ(block.value[26], 27);
  EXPECT_EQ(block.value[27], 0);
}

}  // namespace

// SPDX-License-Identifier: Apache-2.0
// The single-tag page's memory controls as the frames they send: list
// indexes and the data field's text through the form rules, then the
// reader's frame builders, as the page's handlers do.
#include "ui/form_rules/tag_memory_form.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "reader/tag_memory.h"
using reader::WordCount;

using ui::form_rules::ConversionError;

namespace {

using Bytes = std::vector<std::uint8_t>;
using ui::form_rules::ParseWriteData;

// "Read" with the bank, start and length lists at these items and values.
CommandFrame BuildMemoryRead(std::uint32_t readerAddress, int bankItem, int startItemIndex,
                             int lengthBytes) {
  return BuildMemoryReadWords(readerAddress, ui::form_rules::BankOfItem(bankItem),
                              ui::form_rules::WordAddress(startItemIndex), WordCount(lengthBytes));
}

// "Write" likewise, with the data field's text.
ui::form_rules::Converted<CommandFrame> BuildMemoryWrite(std::uint32_t readerAddress, int bankItem,
                                                         int startItemIndex, int lengthBytes,
                                                         std::string_view dataText) {
  const auto data = ParseWriteData(dataText, lengthBytes);
  if (const auto* error = std::get_if<ConversionError>(&data)) return *error;
  return BuildMemoryWriteWords(readerAddress, ui::form_rules::BankOfItem(bankItem),
                               ui::form_rules::WordAddress(startItemIndex), std::get<Bytes>(data));
}

Bytes Sent(const CommandFrame& f) { return {f.Bytes().begin(), f.Bytes().end()}; }

Bytes Sent(const ui::form_rules::Converted<CommandFrame>& built) {
  const auto* frame = std::get_if<CommandFrame>(&built);
  if (frame == nullptr) {
    ADD_FAILURE() << "stopped with " << std::get<ConversionError>(built).text;
    return {};
  }
  return Sent(*frame);
}

TEST(TagMemoryFrames, ReadFramesAsSent) {
  // Defaults: EPC Bank, start item 0 ("1") → word 2, length 4 → 2 words.
  EXPECT_EQ(Sent(BuildMemoryRead(1, 1, 0, 4)),
            (Bytes{0x7C, 0x01, 0x00, 0x12, 0x32, 0x03, 0x01, 0x02, 0x02, 0x37}));
  // User Bank, start item 5 ("11") → word 7, length 12 → 6 words.
  EXPECT_EQ(Sent(BuildMemoryRead(1, 3, 5, 12)),
            (Bytes{0x7C, 0x01, 0x00, 0x12, 0x32, 0x03, 0x03, 0x07, 0x06, 0x2C}));
}

TEST(TagMemoryFrames, WriteCarriesWordCountPlusThreeAsLengthByte) {
  // Four bytes from "01 02": the two missing pieces go as 00.
  EXPECT_EQ(
      Sent(BuildMemoryWrite(1, 1, 0, 4, "01 02")),
      (Bytes{0x7C, 0x01, 0x00, 0x12, 0x31, 0x05, 0x01, 0x02, 0x02, 0x01, 0x02, 0x00, 0x00, 0x33}));
  EXPECT_EQ(Sent(BuildMemoryWrite(1, 1, 0, 12, "01 02 03 04 05 06 07 08 09 0A 0B 0C")),
            (Bytes{0x7C, 0x01, 0x00, 0x12, 0x31, 0x09, 0x01, 0x02, 0x06, 0x01, 0x02,
                   0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0xE0}));
}

TEST(TagMemoryFrames, WriteWithBadDataSendsNothing) {
  const ui::form_rules::Converted<CommandFrame> built = BuildMemoryWrite(1, 1, 0, 4, "01 zz");
  ASSERT_TRUE(std::holds_alternative<ConversionError>(built));
  EXPECT_EQ(std::get<ConversionError>(built).text, "$zz");
}

TEST(TagMemoryData, PiecesAreReadByPosition) {
  struct Case {
    const char* text;
    int length;
    Bytes bytes;        // when it converts
    const char* error;  // the conversion error's text otherwise
  };
  const Case cases[] = {
      {"01 02 03", 3, {0x01, 0x02, 0x03}, nullptr},
      {"0a 0B ff", 3, {0x0A, 0x0B, 0xFF}, nullptr},
      {"01 2", 2, {0x01, 0x02}, nullptr},      // a lone digit only at the end
      {"01 02 03", 2, {0x01, 0x02}, nullptr},  // pieces beyond L are not read
      {"", 4, {0, 0, 0, 0}, nullptr},
      {"01    03", 3, {0x01, 0x00, 0x03}, nullptr},    // a blank-only piece is 0
      {"01 \t\r 03", 3, {0x01, 0x00, 0x03}, nullptr},  // so is a control-only one
      {"1 2", 2, {}, "$1 "},                           // the 1 keeps its blank
      {"zz", 1, {}, "$zz"},
      {"01 -1", 2, {}, "$-1"},
      {"01 02", 0, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\", length " + std::to_string(c.length));
    const auto parsed = ParseWriteData(c.text, c.length);
    if (c.error != nullptr) {
      ASSERT_TRUE(std::holds_alternative<ConversionError>(parsed));
      EXPECT_EQ(std::get<ConversionError>(parsed).text, c.error);
    } else {
      ASSERT_TRUE(std::holds_alternative<Bytes>(parsed));
      EXPECT_EQ(std::get<Bytes>(parsed), c.bytes);
    }
  }
}

}  // namespace

// The message seam and the field conversions that report through it.
#include <gtest/gtest.h>

#include "ui/message_box.h"

namespace {

TEST(Messages, ConversionFailureIsReportedOnce) {
  MessageCapture messages;
  EXPECT_EQ(DecimalFieldValue(nullptr, "300"), 300);
  EXPECT_EQ(HexFieldValue(nullptr, "ff"), 0xFF);
  EXPECT_TRUE(messages.Messages().isEmpty());

  EXPECT_FALSE(DecimalFieldValue(nullptr, "9x").has_value());
  EXPECT_FALSE(HexFieldValue(nullptr, "").has_value());
  EXPECT_EQ(messages.Messages(), (QStringList{"'9x' is not a valid integer value",
                                              "'$' is not a valid integer value"}));
}

TEST(Messages, CapturesNestAndRestore) {
  MessageCapture outer;
  {
    MessageCapture inner;
    ShowMessage(nullptr, "a");
    EXPECT_EQ(inner.Messages(), QStringList{"a"});
  }
  ShowMessage(nullptr, "b");
  EXPECT_EQ(outer.Messages(), QStringList{"b"});
}

}  // namespace

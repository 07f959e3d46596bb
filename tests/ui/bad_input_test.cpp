// SPDX-License-Identifier: Apache-2.0
// Bad operator input in every field that takes text: empty, blanks, signs,
// letters, hexadecimal prefixes, very long text and values beyond 32 bits.
// A text the integer conversion refuses shows its message and sends
// nothing; a text it accepts (by its rules: leading blanks, a sign, "$",
// "x" or "0x") is sent as the low 8 bits of its value.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/serial.h"
#include "sim/virtual_reader.h"
#include "ui/widgets/message_box.h"
#include "ui/window/main_window.h"
#include "window_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kLongText = 10'000;

QString Repeat(const QString& piece, int totalChars) {
  QString text;
  while (text.size() < totalChars) text += piece;
  return text.left(totalChars);
}

std::string ConversionMessage(const QString& text) {
  return "'" + text.toStdString() + "' is not a valid integer value";
}

std::uint8_t Low8(std::int64_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

// One text for a decimal field, and its value when the conversion takes it.
struct DecimalCase {
  QString text;
  std::optional<std::int64_t> value;
};

// Texts that every decimal field meets the same way.
std::vector<DecimalCase> DecimalCases() {
  return {
      {"", {}},
      {"   ", {}},
      {"+", {}},
      {"-", {}},
      {"7 ", {}},  // trailing blank
      {"1 2", {}},
      {"abc", {}},
      {"12a", {}},
      {"1e3", {}},
      {"1.5", {}},
      {QString::fromUtf8("\xEF\xBC\x91\xEF\xBC\x92"), {}},  // full-width digits
      {"0x", {}},
      {"$", {}},
      {"$G", {}},
      {"--5", {}},
      {"2147483648", {}},
      {"-2147483649", {}},
      {"4294967296", {}},
      {"99999999999999999999", {}},
      {"$100000000", {}},
      {Repeat("9", kLongText), {}},
      {Repeat("a", kLongText), {}},
      {" 7", 7},
      {"+7", 7},
      {"-5", -5},
      {"$1F", 31},
      {"0x1f", 31},
      {"X1F", 31},
      {"-$10", -16},
      {"300", 300},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"$FFFFFFFF", -1},
      {Repeat("0", kLongText), 0},
  };
}

class BadInputTest : public WindowTest {
 protected:
  // Replies at once: many rows, and the timing is not under test here.
  void SetUp() override { StartConnected({.paced = false}); }
  std::string Messages() const { return messages.Messages().join(" | ").toStdString(); }
  // The one frame sent, or an empty one when there was not exactly one.
  Bytes SentFrame() const {
    const auto frames = reader->ReceivedFrames();
    return frames.size() == 1 ? frames.front() : Bytes{};
  }
};

// "Save" converts seven fields; each byte carries the low 8 bits.
TEST_F(BadInputTest, SaveFieldsRefuseWhatIsNotAnIntegerAndSendLow8Bits) {
  const struct {
    QLineEdit* field;
    int position;    // frame position of its byte
    int adjustment;  // added before sending ("Offset" counts from 0)
  } fields[] = {
      {w->ReadInterval, 16, 0}, {w->Offset, 19, -1},     {w->OutInterval, 20, 0},
      {w->PulseWidth, 21, 0},   {w->PulsePeriod, 22, 0}, {w->IDInterval, 25, 0},
  };
  for (const auto& f : fields) {
    for (const DecimalCase& c : DecimalCases()) {
      SCOPED_TRACE(f.field->objectName().toStdString() + " '" + c.text.left(20).toStdString() +
                   "'");
      w->LoadDefaults();
      w->txtPassword->setText("9427");
      f.field->setText(c.text);
      Forget();
      w->WritePara->click();
      if (!c.value) {
        EXPECT_EQ(Messages(), ConversionMessage(c.text));
        EXPECT_TRUE(reader->ReceivedFrames().empty()) << "nothing may be sent";
        continue;
      }
      EXPECT_EQ(Messages(), "OK to set!");
      const Bytes frame = SentFrame();
      ASSERT_EQ(frame.size(), 35u);
      EXPECT_EQ(frame[f.position], Low8(*c.value + f.adjustment));
    }
  }
}

// The password travels as value div 256 and value mod 256 (both truncating
// toward zero), each as its low 8 bits; an empty field takes the fallback.
TEST_F(BadInputTest, PasswordRefusesWhatIsNotAnIntegerAndSendsTwoBytes) {
  std::vector<DecimalCase> cases = DecimalCases();
  cases.erase(cases.begin());  // empty: the fallback password below
  cases.push_back({"", 0});    // the tool's fallback "0"
  cases.push_back({"0009427", 9427});
  cases.push_back({"70000", 70000});
  for (const DecimalCase& c : cases) {
    SCOPED_TRACE("'" + c.text.left(20).toStdString() + "'");
    w->LoadDefaults();
    w->txtPassword->setText(c.text);
    Forget();
    w->WritePara->click();
    if (!c.value) {
      // The message shows the text as the masked field shows it.
      EXPECT_EQ(Messages(), ConversionMessage(w->txtPassword->displayText()));
      EXPECT_TRUE(reader->ReceivedFrames().empty()) << "nothing may be sent";
      continue;
    }
    EXPECT_EQ(Messages(), "OK to set!");
    const Bytes frame = SentFrame();
    ASSERT_EQ(frame.size(), 35u);
    EXPECT_EQ(frame[31], Low8(*c.value / 256));
    EXPECT_EQ(frame[32], Low8(*c.value % 256));
  }
}

// The data field is read by position, two characters per byte, only as far
// as the chosen length: text beyond it is never looked at.
TEST_F(BadInputTest, WriteDataRefusesPiecesThatAreNotHexadecimal) {
  const QString longPairs = Repeat("AB ", kLongText);
  const struct {
    QString text;
    int lengthItem;        // Write6CLength: 1 is "4" bytes, 5 is "12"
    const char* rejected;  // the piece shown in the message
    Bytes data;            // the bytes sent otherwise
  } cases[] = {
      {"", 1, nullptr, {0, 0, 0, 0}},
      {"      ", 1, nullptr, {0, 0, 0, 0}},
      {"\t\t \t", 1, nullptr, {0, 0, 0, 0}},  // control characters count as blanks
      {"1", 1, nullptr, {0x01, 0, 0, 0}},
      {"0a 0B ff 7", 1, nullptr, {0x0A, 0x0B, 0xFF, 0x07}},
      {"FFFFFFFFFF", 1, nullptr, {0xFF, 0xFF, 0xFF, 0x0F}},  // by position: FF FF FF F
      {longPairs, 1, nullptr, {0xAB, 0xAB, 0xAB, 0xAB}},
      {longPairs, 5, nullptr, Bytes(12, 0xAB)},
      {"01 02 03 04" + Repeat("z", kLongText), 1, nullptr, {1, 2, 3, 4}},
      {"zz", 1, "$zz", {}},
      {Repeat("z", kLongText), 5, "$zz", {}},
      {"-1", 1, "$-1", {}},
      {"+1", 1, "$+1", {}},
      {"$1", 1, "$$1", {}},
      {"0x12", 1, "$0x", {}},
      {" 1", 1, "$ 1", {}},
      {"1 2", 1, "$1 ", {}},
      {"01 02 0g", 1, "$0g", {}},
      // Positions count characters, not the bytes of their encoding.
      {QString::fromUtf8("01 \xC3\xA9\xC3\xA9"), 1, "$\xC3\xA9\xC3\xA9", {}},
      {QString::fromUtf8("01 \xE2\x82\xAC\xE2\x82\xAC"), 1, "$\xE2\x82\xAC\xE2\x82\xAC", {}},
      {QString::fromUtf8("01\xE2\x82\xAC"
                         "02\xC3\xA9"
                         "03"),
       1,
       nullptr,
       {1, 2, 3, 0}},  // any separator
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.text.left(20).toStdString() + "' length item " +
                 std::to_string(c.lengthItem));
    w->Write6CLength->setCurrentIndex(c.lengthItem);
    w->Write6CData->setText(c.text);
    Forget();
    w->Write6C->click();
    if (c.rejected) {
      EXPECT_EQ(Messages(), ConversionMessage(QString::fromUtf8(c.rejected)));
      EXPECT_TRUE(reader->ReceivedFrames().empty()) << "nothing may be sent";
      continue;
    }
    EXPECT_EQ(Messages(), "Write successfully!");
    const Bytes frame = SentFrame();
    ASSERT_EQ(frame.size(), c.data.size() + 10);
    EXPECT_EQ(Bytes(frame.begin() + 9, frame.end() - 1), c.data);
  }
}

// "Poll" only starts the timer: a click sends nothing, whatever the box.
TEST_F(BadInputTest, PollIntervalRefusesWhatIsNotAnInteger) {
  const struct {
    QString text;
    std::optional<int> interval;  // the timer's when accepted; 0: no timer
  } cases[] = {
      {"   ", {}},
      {"abc", {}},
      {"1.5", {}},
      {"500ms", {}},
      {"2147483648", {}},
      {"99999999999", {}},
      {Repeat("9", kLongText), {}},
      {" 20", 20},
      {"$1F", 31},
      {"0x10", 16},
      {"0", 0},  // a timer of interval 0 never fires
      {"-2147483648", 0},
      {"2147483647", INT_MAX},
      {Repeat("0", kLongText - 3) + "250", 250},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.text.left(20).toStdString() + "'");
    w->btnPoll->setChecked(false);
    w->Timer1->stop();
    w->txtMulti->setText(c.text);
    Forget();
    w->btnPoll->click();
    EXPECT_TRUE(w->btnPoll->isChecked());
    if (c.interval) {
      EXPECT_TRUE(messages.Messages().isEmpty());
      EXPECT_EQ(w->Timer1->isActive(), *c.interval > 0);
      if (*c.interval > 0) {
        EXPECT_EQ(w->Timer1->interval(), *c.interval);
      }
    } else {
      EXPECT_EQ(Messages(), ConversionMessage(c.text));
      EXPECT_FALSE(w->Timer1->isActive());
    }
    EXPECT_TRUE(reader->ReceivedFrames().empty()) << "the click itself sends nothing";
  }
  w->Timer1->stop();
}

// The shortest interval against a reader that never answers: one read at a
// time, each waiting out its limit, and the window still handles its other
// events between the reads instead of spinning in the timer.
TEST_F(BadInputTest, ShortestPollIntervalAgainstASilentReaderDoesNotSpin) {
  constexpr int kLimitMs = 200;
  constexpr int kRunMs = 1000;
  SerialPort->SetReplyLimitForTesting(kLimitMs);
  reader->SetFault(sim::Fault::NoReply);
  w->txtMulti->setText("1");
  w->btnPoll->click();
  ASSERT_TRUE(w->Timer1->isActive());

  int otherEvents = 0;
  QTimer other;
  QObject::connect(&other, &QTimer::timeout, [&] { ++otherEvents; });
  other.start(50);
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < kRunMs) QApplication::processEvents(QEventLoop::AllEvents, 10);
  w->btnPoll->click();  // unchecked: stops
  other.stop();

  EXPECT_FALSE(w->Timer1->isActive());
  const int reads = static_cast<int>(reader->ReceivedFrames().size());
  EXPECT_GE(reads, 2);
  EXPECT_LE(reads, kRunMs / kLimitMs + 1) << "reads overlapped or did not wait";
  EXPECT_GE(otherEvents, reads - 1) << "other events starved between reads";
  EXPECT_EQ(w->listData->count(), 0);
  EXPECT_TRUE(messages.Messages().isEmpty());

  const int after = static_cast<int>(reader->ReceivedFrames().size());
  QElapsedTimer idle;
  idle.start();
  while (idle.elapsed() < 100) QApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(static_cast<int>(reader->ReceivedFrames().size()), after)
      << "no reads after unchecking";
}

// The new-address boxes are hexadecimal ("$" put in front); the keyboard
// filter does not see pasted text.
TEST_F(BadInputTest, NewAddressBoxesRefuseWhatIsNotHexadecimal) {
  // Broadcast, so the reader answers whatever address an earlier row gave it.
  w->ReaderAddress = 0xFFFF;
  const struct {
    QString text;
    const char* message;  // refused: the message; else the value below
    std::int64_t value;
  } cases[] = {
      {"", "New serial Number is wrong!", 0},
      {"  ", "'$  ' is not a valid integer value", 0},
      {"-1", "'$-1' is not a valid integer value", 0},
      {"+1", "'$+1' is not a valid integer value", 0},
      {"$1F", "'$$1F' is not a valid integer value", 0},
      {"0x1F", "'$0x1F' is not a valid integer value", 0},
      {"zz", "'$zz' is not a valid integer value", 0},
      {"1 ", "'$1 ' is not a valid integer value", 0},
      {"100000000", "'$100000000' is not a valid integer value", 0},
      {"1F", nullptr, 0x1F},
      {"FFFFFFFF", nullptr, -1},
      {Repeat("0", kLongText), nullptr, 0},
  };
  const QString longHex = Repeat("F", kLongText);
  for (bool highBox : {true, false}) {
    QLineEdit* box = highBox ? w->edtNewSerialNo1 : w->edtNewSerialNo2;
    QLineEdit* other = highBox ? w->edtNewSerialNo2 : w->edtNewSerialNo1;
    for (const auto& c : cases) {
      SCOPED_TRACE(box->objectName().toStdString() + " '" + c.text.left(20).toStdString() + "'");
      box->setText(c.text);
      other->setText("1");
      Forget();
      w->btnSetAddress->click();
      if (c.message) {
        EXPECT_EQ(Messages(), c.message);
        EXPECT_TRUE(reader->ReceivedFrames().empty()) << "nothing may be sent";
        continue;
      }
      EXPECT_EQ(Messages(), "Edit address successfully!");
      const std::int64_t v = highBox ? c.value * 256 + 1 : 256 + c.value;
      const Bytes frame = SentFrame();
      ASSERT_EQ(frame.size(), 9u);
      EXPECT_EQ(frame[6], Low8(v % 256));
      EXPECT_EQ(frame[7], Low8(v / 256));
    }
    SCOPED_TRACE(box->objectName().toStdString() + " 10 000 F");
    box->setText(longHex);
    Forget();
    w->btnSetAddress->click();
    EXPECT_EQ(Messages(), ConversionMessage("$" + longHex));
    EXPECT_TRUE(reader->ReceivedFrames().empty());
  }
  EXPECT_EQ(w->ReaderAddress, 0xFFFF);
}

}  // namespace

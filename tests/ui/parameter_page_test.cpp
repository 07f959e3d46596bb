// SPDX-License-Identifier: Apache-2.0
// The "System setup" page: its lists and defaults, "Check reader", "Save"
// and "Default" against the virtual reader on a pseudo-terminal, and the
// masked password field with its settings.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLocale>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

#include "link/serial.h"
#include "sim/virtual_reader.h"
#include "ui/settings/tool_settings.h"
#include "ui/widgets/message_box.h"
#include "ui/window/main_window.h"
#include "ui/window/parameter_page.h"
#include "window_fixture.h"
#include "wire/checksum.h"

using ui::form_rules::ParameterControls;
using ui::settings::kEmptyPasswordFallbackKey;
using ui::settings::kStartPasswordKey;
using ui::window::ParameterControlsOf;
using ui::window::ShowParameterControls;

namespace form_rules {

// Failures show the values field by field.
void PrintTo(const ParameterControls& c, std::ostream* os) {
  *os << "{work " << c.workMode << ", interval '" << c.readInterval << "', output " << c.outputMode
      << ", trigger " << c.trigger << ", offset '" << c.offset << "', out '" << c.outInterval
      << "', width '" << c.pulseWidth << "', period '" << c.pulsePeriod << "', power " << c.power
      << ", hopping " << c.hopping << ", fix " << c.fixFreq << ", hops";
  for (int h : c.hop) *os << ' ' << h;
  *os << ", antennas";
  // A bool prints as 0 or 1 here because no boolalpha is set, so antennas 2 and 4 alone read " 0 1
  // 0 1".
  for (bool a : c.antenna) *os << ' ' << a;
  *os << ", types " << c.check6B << c.check6C << c.check6CMulti << c.check6C6B << ", id '"
      << c.idInterval << "', buzzer " << c.buzzerOn << ", encrypt " << c.encryptEnabled
      << ", password '" << c.password << "'}";
}

}  // namespace form_rules

using ui::form_rules::FactoryDefaults;
using ui::form_rules::ParameterControls;

namespace {

using Bytes = std::vector<std::uint8_t>;

// "Save" with the factory defaults, the start password 9427 and address 1.
const Bytes kSaveDefaults = {0x7C, 0x01, 0x00, 0x81, 0x31, 0x1C,                    //
                             0x1E, 0x01, 0x6E, 0x54, 0x5D, 0x66, 0x6E, 0x77, 0x82,  //
                             0x02, 0x0A, 0x00, 0x06, 0x00, 0x1E, 0x0A, 0x0F, 0x01,  //
                             0x10, 0x01, 0x01, 0x02, 0x00, 0x02, 0x00, 0x24, 0xD3,  //
                             0x20, 0x33};
// The length byte after the command byte 0x32 is 0, as nothing is sent along. The last byte is the
// checksum: the six before it add up to 0x130, and 0xD0 brings the low byte of the sum to zero.
const Bytes kCheckReader = {0x7C, 0x01, 0x00, 0x81, 0x32, 0x00, 0xD0};
// Counted from the start of the whole frame, six header bytes included. In kSaveDefaults they pick
// out 0x24 and 0xD3, and 0x24D3 is 9427: high byte first.
constexpr int kPasswordHigh = 31, kPasswordLow = 32;  // frame positions
constexpr int kReplyLimitMs = 1000;
constexpr int kSilentReplyLimitMs = 300;  // for the exchanges meant to fail

// Gives each test a running virtual reader and an open window that is not yet connected to it. A
// test that exchanges frames calls ConnectReader first; the others look at the page as it stands
// after the start.
class ParameterPageTest : public WindowTest {
 protected:
  // Set in the constructor, so the limit is in place before SetUp starts the reader and opens the
  // window.
  ParameterPageTest() { replyLimitMs = kReplyLimitMs; }
  void SetUp() override {
    // A fatal failure inside StartReader only leaves that function; the macro makes SetUp stop
    // too, so no window is opened without a reader.
    ASSERT_NO_FATAL_FAILURE(StartReader());
    OpenWindow();
  }

  // Organisation and application are named outright, so the entry does not depend on what the
  // QApplication is called. A window that reads its settings only when it opens needs OpenWindow()
  // after this call.
  static void SetSetting(const char* key, const QString& value) {
    QSettings(QSettings::IniFormat, QSettings::UserScope, "uhfdesk", "uhfdesk")
        .setValue(key, value);
  }
  // Takes a fresh snapshot by value on each call, so a copy kept from earlier can be compared with
  // the page after a click.
  ParameterControls Shown() const { return ParameterControlsOf(*w); }
};

TEST_F(ParameterPageTest, ListsAndFactoryDefaultsAtStart) {
  // The captions follow the system locale: the first item is "01-860.50M" with a point and
  // "01-860,50M" with a comma.
  const QString dot = QLocale::system().decimalPoint();
  EXPECT_EQ(w->WorkMode->count(), 3);
  EXPECT_EQ(w->WorkMode->currentText(), "Timing read");
  EXPECT_EQ(w->OutputMode->count(), 7);
  EXPECT_EQ(w->OutputMode->currentText(), "6-Wiegand26");
  EXPECT_EQ(w->Trigger->itemText(1), "Low level signal");
  EXPECT_EQ(w->Power->count(), 31);
  EXPECT_EQ(w->Power->currentText(), "30");
  for (QComboBox* list : {w->FixFreq, w->Hop1, w->Hop2, w->Hop3, w->Hop4, w->Hop5, w->Hop6}) {
    // Fatal, because the items looked up next exist only in a full list. The steps are 0.5 MHz:
    // item 199 is 860.50 + 199 * 0.5 = 960.00.
    ASSERT_EQ(list->count(), 200) << list->objectName().toStdString();
    EXPECT_EQ(list->itemText(0), "01-860" + dot + "50M");
    EXPECT_EQ(list->itemText(199), "200-960" + dot + "00M");
  }
  // The number in a caption is the index plus one. Index 110 (0x6E in kSaveDefaults) gives 860.50
  // + 55 = 915.50 with the number 111.
  EXPECT_EQ(w->FixFreq->currentText(), "111-915" + dot + "50M");
  EXPECT_EQ(w->Hop6->currentText(), "131-925" + dot + "50M");
  EXPECT_EQ(w->IDInterval->text(), "1");
  EXPECT_TRUE(w->optEncrypt1->isChecked());
}

TEST_F(ParameterPageTest, SaveWithFactoryDefaultsSendsTheKnownFrame) {
  ConnectReader();
  w->WritePara->click();
  EXPECT_EQ(messages.Messages(), QStringList{"OK to set!"});
  // Comparing the whole list also rules out extra frames. It relies on ConnectReader leaving the
  // record empty, since the identification sent on connecting is not in it.
  EXPECT_EQ(reader->ReceivedFrames(), std::vector<Bytes>{kSaveDefaults});
  const auto stored = reader->Parameters();
  // Skips the six header bytes. The length comes from the stored block, so the comparison ends
  // before the checksum, the last byte of the frame.
  EXPECT_TRUE(std::equal(stored.begin(), stored.end(), kSaveDefaults.begin() + 6));
}

TEST_F(ParameterPageTest, FieldThatIsNotAnIntegerStopsSaveBeforeAnythingIsSent) {
  ConnectReader();
  // The texts cover letters, an empty field, a trailing space, which is not trimmed away, and a
  // fraction.
  const struct {
    QLineEdit* field;
    const char* text;
    const char* message;
  } cases[] = {{w->ReadInterval, "abc", "'abc' is not a valid integer value"},
               {w->Offset, "", "'' is not a valid integer value"},
               {w->PulsePeriod, "15 ", "'15 ' is not a valid integer value"},
               {w->IDInterval, "1.5", "'1.5' is not a valid integer value"}};  // hidden, still read
  // (the password field's message is masked: see below)
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field->objectName().toStdString());
    // Puts the field spoiled in the previous pass back in order. Otherwise "Save" could stop at
    // that one and report the wrong text.
    w->LoadDefaults();
    // LoadDefaults does not promise a particular password, so a valid one is set here to leave the
    // field under test as the only bad one.
    w->txtPassword->setText("9427");
    c.field->setText(c.text);
    messages.Clear();
    w->WritePara->click();
    EXPECT_EQ(messages.Messages(), QStringList{c.message});
    // The record is not cleared between passes, so this covers the earlier cases as well.
    EXPECT_TRUE(reader->ReceivedFrames().empty());
  }
}

TEST_F(ParameterPageTest, RefusedOrUnansweredSaveFails) {
  ConnectReader();
  // Shortened only after connecting, so the connect keeps the normal limit. The NoReply case has
  // to wait the limit out.
  SerialPort->SetReplyLimitForTesting(kSilentReplyLimitMs);
  for (sim::Fault fault : {sim::Fault::Status01, sim::Fault::NoReply}) {
    SCOPED_TRACE(sim::FaultName(fault));
    reader->SetFault(fault);
    messages.Clear();
    w->WritePara->click();
    EXPECT_EQ(messages.Messages(), QStringList{"Fail to set!"});
  }
  // One frame for each fault: neither a refusal nor silence makes "Save" send its command again.
  EXPECT_EQ(reader->ReceivedFrames().size(), 2u);
  // Qt returns a null pointer when no override cursor is left on its stack, so each failed save
  // must have taken its own one off.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "wait cursor left behind";
}

TEST_F(ParameterPageTest, FailedCheckReaderLeavesEveryControlAsItWas) {
  ConnectReader();
  // The reader holds the factory block; the window shows something else.
  w->WorkMode->setCurrentIndex(0);
  w->Power->setCurrentIndex(3);
  w->ReadInterval->setText("77");
  w->CBAntenna3->setChecked(true);
  w->optEncrypt2->setChecked(true);
  w->txtPassword->setText("5");
  // Taken after all the changes above and compared after each failure, so a reply that is only
  // partly applied would show up too.
  const ParameterControls before = Shown();
  SerialPort->SetReplyLimitForTesting(kSilentReplyLimitMs);

  // A complete reply, status 00, whose length byte promises 3 block bytes.
  Bytes shortReply = {0xCC, 0x01, 0x00, 0x81, 0x00, 0x03, 0x1E, 0x01, 0x6E};
  // The checksum covers the nine bytes so far and becomes the tenth, which is the "10 bytes" in
  // the expected detail. With it the frame is well formed, and the reply fails only for carrying
  // too little.
  shortReply.push_back(FrameChecksum(shortReply.data(), static_cast<int>(shortReply.size())));

  // The last case also uses NoReply: the virtual reader then stays silent itself, and the reply
  // made by hand is the only one on the line.
  const struct {
    const char* what;
    sim::Fault fault;
    bool sendShortReply;
    const char* detail;
  } cases[] = {{"status 01", sim::Fault::Status01, false, "refused (reader status 01)"},
               {"no reply", sim::Fault::NoReply, false, "no reply within 300 ms"},
               {"reply too short for the block", sim::Fault::NoReply, true,
                "reply too short for what it should carry (10 bytes)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Must come before the thread starts. It waits for the record to fill, and a frame left from
    // the previous case would make it answer before the command is sent.
    reader->ClearReceived();
    reader->SetFault(c.fault);
    messages.Clear();
    std::thread answer;
    if (c.sendShortReply) {
      // The click below does not return until the exchange is over, so the answer has to come from
      // a second thread.
      answer = std::thread([&] {  // once the command is in, answer it by hand
        // Bounds the wait, so that the join below still returns if no command ever arrives.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (reader->ReceivedFrames().empty() && std::chrono::steady_clock::now() < give_up)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        reader->SendRaw(shortReply);
      });
    }
    w->ReadPara->click();
    // Joined before the checks: destroying a thread that is still joinable ends the program, and
    // the lambda refers to variables of this test.
    if (answer.joinable()) answer.join();

    EXPECT_EQ(messages.Messages(), QStringList{"Fail to read!"});
    EXPECT_EQ(messages.Details(), QStringList{c.detail}) << "the reason under the fixed text";
    EXPECT_EQ(reader->ReceivedFrames(), std::vector<Bytes>{kCheckReader});
    EXPECT_EQ(Shown(), before);
  }
}

TEST_F(ParameterPageTest, EveryFieldRoundTripsThroughTheReader) {
  ConnectReader();
  // Every control away from its factory value, set the way the operator does.
  w->WorkMode->setCurrentIndex(2);
  w->ReadInterval->setText("200");
  w->OutputMode->setCurrentIndex(1);
  w->Trigger->setCurrentIndex(1);
  w->Offset->setText("3");
  w->OutInterval->setText("45");
  w->PulseWidth->setText("20");
  w->PulsePeriod->setText("25");
  w->optEncrypt2->setChecked(true);
  w->txtPassword->setText("4660");
  w->CBAntenna1->setChecked(false);
  w->CBAntenna2->setChecked(true);
  w->CBAntenna4->setChecked(true);
  w->Power->setCurrentIndex(17);
  w->bzz2->setChecked(true);
  w->Check6C_multi->setChecked(true);
  w->FreqOption1->setChecked(true);
  w->FixFreq->setCurrentIndex(0);
  QComboBox* hops[] = {w->Hop1, w->Hop2, w->Hop3, w->Hop4, w->Hop5, w->Hop6};
  // Covers the last entry, 199, and values close to both ends. The block stores these indexes
  // unchanged, one byte each.
  const int hopItems[] = {1, 50, 100, 150, 198, 199};
  for (int i = 0; i < 6; ++i) hops[i]->setCurrentIndex(hopItems[i]);
  w->IDInterval->setText("4");

  ParameterControls expected;
  expected.workMode = 2;
  expected.readInterval = "200";
  expected.outputMode = 1;
  expected.trigger = 1;
  expected.offset = "3";
  expected.outInterval = "45";
  expected.pulseWidth = "20";
  expected.pulsePeriod = "25";
  expected.encryptEnabled = true;
  expected.password = "4660";
  expected.antenna = {false, true, false, true};
  expected.power = 17;
  expected.buzzerOn = false;
  expected.check6CMulti = true;
  expected.hopping = false;
  expected.fixFreq = 0;
  expected.hop = {1, 50, 100, 150, 198, 199};
  expected.idInterval = "4";
  // Shows that the hand-written values match the page before anything is sent. Without this, a
  // mistake in them would look like a fault of the round trip.
  ASSERT_EQ(Shown(), expected);

  w->WritePara->click();
  ASSERT_EQ(messages.Messages(), QStringList{"OK to set!"});
  const auto block = reader->Parameters();
  const Bytes stored(block.begin(), block.end());
  // Most entries are the index or number itself, but work mode 2 is stored as 3. Antennas 2 and 4
  // set bits 1 and 3, giving 0x0A, and the password 4660 is 0x1234, stored as 0x12 and 0x34.
  EXPECT_EQ(stored, (Bytes{17, 0,  0,  1,    50,   100, 150, 198, 199, 3, 200, 2,    2,    2,
                           45, 20, 25, 0x0A, 0x20, 4,   0,   2,   0,   2, 1,   0x12, 0x34, 0x20}));

  // Moves the page away from the saved values, so that only the reply to "Check reader" can bring
  // them back.
  w->DefaultPara->click();
  ASSERT_NE(Shown(), expected);
  w->ReadPara->click();
  // Messages were not cleared after "Save", so its text is still first in the list.
  EXPECT_EQ(messages.Messages(), (QStringList{"OK to set!", "read successfully!"}));
  EXPECT_EQ(Shown(), expected);
  // For a setting with two buttons, showing false has to check the second button, not just clear
  // the first.
  EXPECT_TRUE(w->bzz2->isChecked());
  EXPECT_TRUE(w->FreqOption1->isChecked());
  EXPECT_EQ(reader->ReceivedFrames().back(), kCheckReader);
}

TEST_F(ParameterPageTest, UnknownReaderTypeLeavesTheTypeButtonsUnchecked) {
  ConnectReader();
  ParameterControls none = Shown();
  none.check6C = false;
  // The type is taken away through the page's own function, as clicking a checked radio button
  // does not clear it. With check6C false, none of the four types is set.
  ShowParameterControls(*w, none);
  ASSERT_FALSE(w->Check6C->isChecked());
  w->WritePara->click();  // the reader now holds type 0x00
  // Byte 18 of the block is the reader type: 0x10 in the factory block, 0x20 after saving with
  // Check6C_multi.
  ASSERT_EQ(reader->Parameters()[18], 0x00);

  // Checks a button again, so that the read has something to clear; otherwise the loop below would
  // pass without the read doing anything.
  w->Check6C->setChecked(true);
  w->ReadPara->click();
  EXPECT_EQ(messages.Messages(), (QStringList{"OK to set!", "read successfully!"}));
  for (QRadioButton* type : {w->Check6B, w->Check6C, w->Check6C_multi, w->Check6C6B})
    EXPECT_FALSE(type->isChecked()) << type->objectName().toStdString();
}

TEST_F(ParameterPageTest, DefaultAfterCheckReaderKeepsTheReadersEncryption) {
  ConnectReader();
  w->optEncrypt2->setChecked(true);
  w->txtPassword->setText("258");
  w->Power->setCurrentIndex(5);
  w->WritePara->click();
  // The window forgets, then learns them back from the reader.
  w->optEncrypt1->setChecked(true);
  // Differs from the saved 258, so the password found after "Default" can only have come from the
  // reader.
  w->txtPassword->setText("1");
  w->ReadPara->click();
  ASSERT_EQ(messages.Messages(), (QStringList{"OK to set!", "read successfully!"}));
  ASSERT_TRUE(w->optEncrypt2->isChecked());
  ASSERT_EQ(w->Power->currentIndex(), 5);

  w->DefaultPara->click();
  // Starts from a blank set of values, not from the page, so nothing shown there can slip into the
  // expectation. Encryption and password are then the only departures from the factory values;
  // power goes from 5 back to 30.
  ParameterControls expected = FactoryDefaults(ParameterControls{});
  expected.encryptEnabled = true;
  expected.password = "258";
  EXPECT_EQ(Shown(), expected);
  // The two frames are the one "Save" and the one "Check reader" above.
  EXPECT_EQ(reader->ReceivedFrames().size(), 2u) << "Default sends nothing";
}

// "Save" sends whatever the page holds; the page says whose values those
// are, and the status line after "Save" what went to the reader.
TEST_F(ParameterPageTest, PageSaysWhereItsValuesComeFromAndSaveSaysWhatItWrote) {
  // The mouse and key events below need a window that is really on screen, and isVisible() is
  // false for a child of a hidden one.
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  const auto origin = [&] { return w->ParameterOriginLine->text(); };
  const auto status = [&] { return w->StatusLine->text(); };
  const auto matches = [](const QString& text, const QString& pattern) {
    // The anchors make the pattern cover the whole text; without them, a line with an unexpected
    // ending such as ", then edited" would match too.
    return QRegularExpression("^" + pattern + "$").match(text).hasMatch();
  };
  // The time is matched by its shape only, since the clock decides the digits.
  const QString time = "\\d\\d:\\d\\d";
  EXPECT_EQ(origin(), "Values: factory defaults");
  EXPECT_TRUE(w->ParameterOriginLine->isVisible());

  ConnectReader();
  QTest::mouseClick(w->WritePara, Qt::LeftButton);
  EXPECT_EQ(messages.Messages(), QStringList{"OK to set!"});
  EXPECT_EQ(reader->ReceivedFrames(), std::vector<Bytes>{kSaveDefaults}) << "Save as ever";
  EXPECT_EQ(status(), "COM1   |   saved the factory defaults — not read from this reader");
  EXPECT_TRUE(matches(origin(), "Values: written to COM1 at 00 01, " + time))
      << origin().toStdString();

  QTest::mouseClick(w->ReadPara, Qt::LeftButton);
  const QString read = "read from COM1 at 00 01, " + time;
  EXPECT_TRUE(matches(origin(), "Values: " + read)) << origin().toStdString();
  w->ReadInterval->setFocus();
  // Puts the cursor at the end, so the typed digit is appended and 10 becomes 105.
  QTest::keyClick(w->ReadInterval, Qt::Key_End);
  TypeText(w->ReadInterval, "5");
  EXPECT_TRUE(matches(origin(), "Values: " + read + ", then edited")) << origin().toStdString();
  QTest::mouseClick(w->WritePara, Qt::LeftButton);
  // The bars are escaped because this text is a pattern, unlike the exact comparison after the
  // first save.
  EXPECT_TRUE(matches(status(), "COM1   \\|   saved the values " + read + ", then edited"))
      << status().toStdString();

  // Another reader: the page keeps the first one's values, and says so.
  QTest::mouseClick(w->DisConnect, Qt::LeftButton);
  sim::VirtualReader other({.address = 0x0102});
  ASSERT_TRUE(other.Start());
  ASSERT_TRUE(other.PublishAsCom(2));
  // Index 1 is COM2, where the second reader was just published. The first one still runs on COM1.
  w->com_port->setCurrentIndex(1);
  messages.Clear();
  QTest::mouseClick(w->Connect, Qt::LeftButton);
  ASSERT_EQ(messages.Messages(), QStringList{"Connecting succeed!"});
  const QString written = "written to COM1 at 00 01, " + time;
  // The second save replaced "then edited" with "written", and neither disconnecting nor
  // connecting to another reader changes that origin.
  EXPECT_TRUE(matches(origin(), "Values: " + written)) << origin().toStdString();
  QTest::mouseClick(w->WritePara, Qt::LeftButton);
  EXPECT_TRUE(matches(w->StatusLine->toolTip().split('\n').last(),
                      "saved the values " + written + " — not read from this reader"))
      << w->StatusLine->toolTip().toStdString();

  // A choice of the operator's in a list counts as an edit too; "Default"
  // starts afresh.
  QTest::mouseClick(w->DefaultPara, Qt::LeftButton);
  EXPECT_EQ(origin(), "Values: factory defaults");
  w->Power->setFocus();
  // Power stands on its last entry after "Default", so Up is the direction that changes it, from
  // 30 to 29.
  QTest::keyClick(w->Power, Qt::Key_Up);
  EXPECT_EQ(origin(), "Values: factory defaults, then edited");
}

// Reading the parameters on every connect is the operator's choice,
// remembered for the next start; without it a connect sends the
// identification alone.
TEST_F(ParameterPageTest, ReadOnConnectIsAnOptInThatIsRemembered) {
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  EXPECT_FALSE(w->ReadOnConnect->isChecked());
  ConnectReader();
  w->ReadInterval->setText("123");
  QTest::mouseClick(w->WritePara, Qt::LeftButton);  // the reader now holds 123
  ASSERT_EQ(messages.Messages(), QStringList{"OK to set!"});
  QTest::mouseClick(w->DisConnect, Qt::LeftButton);
  // Puts a value on the page that differs from the reader's 123, so a read on connecting could not
  // go unnoticed.
  w->ReadInterval->setText("10");
  Forget();
  QTest::mouseClick(w->Connect, Qt::LeftButton);
  EXPECT_EQ(reader->ReceivedFrames().size(), 1u) << "the identification alone";
  EXPECT_EQ(w->ReadInterval->text(), "10");
  QTest::mouseClick(w->DisConnect, Qt::LeftButton);

  QTest::mouseClick(w->ReadOnConnect, Qt::LeftButton);
  ASSERT_TRUE(w->ReadOnConnect->isChecked());
  OpenWindow();  // the next start
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  EXPECT_TRUE(w->ReadOnConnect->isChecked());
  Forget();
  QTest::mouseClick(w->Connect, Qt::LeftButton);
  EXPECT_EQ(messages.Messages(), QStringList{"Connecting succeed!"});
  // Fatal, as the next line indexes the second frame. The first is the identification.
  ASSERT_EQ(reader->ReceivedFrames().size(), 2u);
  EXPECT_EQ(reader->ReceivedFrames()[1], kCheckReader);
  // The new window started from its defaults, so 123 can only come from the reader.
  EXPECT_EQ(w->ReadInterval->text(), "123");
  EXPECT_TRUE(w->ParameterOriginLine->text().startsWith("Values: read from COM1 at 00 01, "))
      << w->ParameterOriginLine->text().toStdString();

  // A read that fails leaves the page as it was and says why on the status
  // line; the connection stands.
  QTest::mouseClick(w->DisConnect, Qt::LeftButton);
  SerialPort->SetReplyLimitForTesting(kSilentReplyLimitMs);
  reader->SetFault(sim::Fault::Status01);
  messages.Clear();
  QTest::mouseClick(w->Connect, Qt::LeftButton);
  // The fault does not stop the connect itself, and the failed read opens no message box of its
  // own.
  EXPECT_EQ(messages.Messages(), QStringList{"Connecting succeed!"});
  // A disabled "Connect" button shows that the port is still held open.
  EXPECT_FALSE(w->Connect->isEnabled());
  EXPECT_EQ(w->StatusLine->text(),
            "COM1   |   parameters not read on connect: refused (reader status 01)");
}

TEST_F(ParameterPageTest, EmptyPasswordIsSentAsTheFallbackFromTheSettings) {
  ConnectReader();
  // The order matters: a setting stays in the file once written, so the case without one has to
  // come first.
  const struct {
    const char* setting;  // nullptr: not in the settings file
    const char* shown;
    std::uint8_t high, low;
  } cases[] = {{nullptr, "0", 0x00, 0x00}, {"7", "7", 0x00, 0x07}, {"4660", "4660", 0x12, 0x34}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    // The window is not opened again, so the fallback must be looked up at the time of "Save", not
    // at the start.
    if (c.setting) SetSetting(kEmptyPasswordFallbackKey, c.setting);
    w->txtPassword->clear();
    reader->ClearReceived();
    w->WritePara->click();
    // The fallback is also put into the field, so the page shows the password that was sent.
    EXPECT_EQ(w->txtPassword->text(), c.shown);
    const auto frames = reader->ReceivedFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0][kPasswordHigh], c.high);
    EXPECT_EQ(frames[0][kPasswordLow], c.low);
  }
}

TEST_F(ParameterPageTest, PasswordIsMaskedAndStartsFromTheSettings) {
  EXPECT_EQ(w->txtPassword->text(), "9427");  // nothing in the settings file
  SetSetting(kStartPasswordKey, "1234");
  // The start password is taken up when a window opens, hence a new one after the change.
  OpenWindow();
  EXPECT_EQ(w->txtPassword->text(), "1234");
  // Loading the defaults must not bring back the built-in 9427 over the one from the settings.
  w->LoadDefaults();
  EXPECT_EQ(w->txtPassword->text(), "1234");

  EXPECT_EQ(w->txtPassword->echoMode(), QLineEdit::Password);
  auto* reveal = w->txtPassword->findChild<QAction*>("RevealPassword");
  ASSERT_NE(reveal, nullptr);
  reveal->trigger();
  EXPECT_EQ(w->txtPassword->echoMode(), QLineEdit::Normal);
  reveal->trigger();
  EXPECT_EQ(w->txtPassword->echoMode(), QLineEdit::Password);
}

TEST_F(ParameterPageTest, DefaultPutsBothBankListsBackOnTheEpcBank) {
  ConnectReader();
  // The lists are set to different entries, so each has to be moved by itself.
  w->Read6CMem->setCurrentIndex(3);
  w->Write6CMem->setCurrentIndex(0);
  w->DefaultPara->click();
  EXPECT_EQ(w->Read6CMem->currentText(), "EPC Bank");
  EXPECT_EQ(w->Write6CMem->currentText(), "EPC Bank");
}

// The password field is masked, so its conversion message must not show
// what was typed: one mask character per character typed, whether or not
// the eye shows the password at that moment.
TEST_F(ParameterPageTest, PasswordThatIsNotANumberIsReportedMasked) {
  ConnectReader();
  w->txtPassword->setText("x");
  ASSERT_EQ(w->txtPassword->echoMode(), QLineEdit::Password);
  // The mask character depends on the style, so it is read from the field: a single typed
  // character displays as exactly one.
  const QString maskCharacter = w->txtPassword->displayText();
  ASSERT_EQ(maskCharacter.size(), 1);
  ASSERT_NE(maskCharacter, "x");
  const auto masked = [&](int count) {
    return "'" + maskCharacter.repeated(count) + "' is not a valid integer value";
  };
  auto* reveal = w->txtPassword->findChild<QAction*>("RevealPassword");
  ASSERT_NE(reveal, nullptr);

  // The emoji takes two UTF-16 units, so that QString has size 3, yet only 2 mask characters are
  // expected. The last case has the password revealed while the message stays masked.
  const struct {
    const char* typed;
    int characters;
    bool revealed;
  } cases[] = {{"12a4", 4, false}, {"9 9", 3, false}, {"\U0001F600x", 2, false}, {"<b>1", 4, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // trigger() toggles, so it is called only when the eye is not yet in the wanted state.
    if (reveal->isChecked() != c.revealed) reveal->trigger();
    messages.Clear();
    w->txtPassword->setText(QString::fromUtf8(c.typed));
    w->WritePara->click();
    EXPECT_EQ(messages.Messages(), QStringList{masked(c.characters)});
  }
  if (reveal->isChecked()) reveal->trigger();

  // Another field that fails first is shown as typed.
  messages.Clear();
  // Both fields are bad now. The interval is converted before the password, so one message appears
  // and the password is not mentioned.
  w->ReadInterval->setText("7q");
  w->txtPassword->setText("pw");
  w->WritePara->click();
  EXPECT_EQ(messages.Messages(), QStringList{"'7q' is not a valid integer value"});
  EXPECT_TRUE(reader->ReceivedFrames().empty()) << "nothing sent";
}

}  // namespace

// SPDX-License-Identifier: Apache-2.0
// Every reader operation of the window against every way the reader or its
// line can fail: a table of (fault × operation) with the outcome the
// operator must see. A failed operation shows its failure message and no
// control shows data that did not arrive; where the design accepts a damaged
// reply (noise before the header, a wrong checksum, a refusal to the
// identification) the operation succeeds exactly as with a sound reply.
#include <gtest/gtest.h>

#include <QApplication>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "link/serial.h"
#include "port/com_names.h"
#include "sim/virtual_reader.h"
#include "ui/widgets/message_box.h"
#include "ui/window/main_window.h"
#include "ui/window/parameter_page.h"
#include "window_fixture.h"

using ui::window::ParameterControlsOf;

using ui::form_rules::ParameterControls;

namespace {

using Clock = std::chrono::steady_clock;

// Rows whose exchanges fail wait out a shortened limit, so the many failing
// cells stay quick (the real 2000 ms is waited out once in the connection
// tests). Rows whose replies arrive keep the real limit, so that a loaded
// machine cannot turn them into failures.
constexpr int kShortLimitMs = 300;
constexpr int kRealLimitMs = TSerial::kReplyLimitMs;
// A reply held back well inside and well beyond this limit.
constexpr int kDelayLimitMs = 600;
constexpr int kDelayUnderMs = 150;
constexpr int kDelayOverMs = 1050;
// Beyond its limit an operation may take the address page's settling
// pause and generous slack for a loaded machine; anything longer is a hang.
constexpr int kSlackMs = 1500;
// COM8: with its link gone the port falls back to /dev/ttyS7, which a test
// machine does not have (COM1's fallback /dev/ttyS0 often exists).
constexpr int kCom = 8;

enum class Op {
  Connect,
  CheckReader,
  Save,
  EpcRead,
  MemoryRead,
  Write,
  Inventory,
  EditAddress,
  Security
};
constexpr int kOpCount = 9;

// How a row hurts the exchange.
enum class Trouble {
  None,
  Fault,        // the virtual reader's own fault injection
  Vanish,       // the reader is killed while it holds the command
  Unplugged,    // the reader and its COM link disappear before the operation
  LinkRemoved,  // only the COM link is removed; the reader stays on the line
};

// lost: the device went away while connected; the window says so once
// ("Reader disconnected: COMn") and is no longer connected.
enum Outcome { fail, ok, lost };

struct FaultRow {
  const char* name;
  Trouble trouble;
  sim::Fault fault;
  int delayMs;
  int limitMs;                            // the reply limit while the row's operation runs
  std::array<Outcome, kOpCount> outcome;  // by Op
  // After the row the reader is replaced and "Connect reader" must work.
  bool reconnect = false;
};

// Outcome columns: Connect reader, Check reader, Save, EPC Read, memory
// Read, Edit (write), inventory Read, Edit address, Security.
// clang-format off
const FaultRow kRows[] = {
    {"NoReply",           Trouble::Fault, sim::Fault::NoReply,           0,             kShortLimitMs,
     {fail, fail, fail, fail, fail, fail, fail, fail, fail}},
    // The identification's status byte is not examined: a refusal still
    // connects. Every other operation reads status 01 as a failure.
    {"Status01",          Trouble::Fault, sim::Fault::Status01,          0,             kRealLimitMs,
     {ok,   fail, fail, fail, fail, fail, fail, fail, fail}},
    // The reply assembler drops a status byte above 01 with its frame.
    {"Status02",          Trouble::Fault, sim::Fault::Status02,          0,             kShortLimitMs,
     {fail, fail, fail, fail, fail, fail, fail, fail, fail}},
    // The assembler hunts for the header, so leading noise is skipped.
    {"NoiseBeforeHeader", Trouble::Fault, sim::Fault::NoiseBeforeHeader, 0,             kRealLimitMs,
     {ok,   ok,   ok,   ok,   ok,   ok,   ok,   ok,   ok}},
    {"CutShort",          Trouble::Fault, sim::Fault::CutShort,          0,             kShortLimitMs,
     {fail, fail, fail, fail, fail, fail, fail, fail, fail}},
    // The reply's checksum is never verified.
    {"WrongChecksum",     Trouble::Fault, sim::Fault::WrongChecksum,     0,             kRealLimitMs,
     {ok,   ok,   ok,   ok,   ok,   ok,   ok,   ok,   ok}},
    {"DelayUnderLimit",   Trouble::Fault, sim::Fault::Delay,             kDelayUnderMs, kDelayLimitMs,
     {ok,   ok,   ok,   ok,   ok,   ok,   ok,   ok,   ok}},
    {"DelayOverLimit",    Trouble::Fault, sim::Fault::Delay,             kDelayOverMs,  kDelayLimitMs,
     {fail, fail, fail, fail, fail, fail, fail, fail, fail}},
    {"ReaderKilledMidExchange", Trouble::Vanish,      sim::Fault::None, 0, kShortLimitMs,
     {fail, lost, lost, lost, lost, lost, lost, lost, lost}, true},
    {"ReaderUnplugged",         Trouble::Unplugged,   sim::Fault::None, 0, kShortLimitMs,
     {fail, lost, lost, lost, lost, lost, lost, lost, lost}, true},
    // An open port does not need its name any more: only opening fails.
    {"ComLinkRemoved",          Trouble::LinkRemoved, sim::Fault::None, 0, kRealLimitMs,
     {fail, ok,   ok,   ok,   ok,   ok,   ok,   ok,   ok}},
};
// clang-format on

const FaultRow kSound = {"Sound", Trouble::None, sim::Fault::None, 0, kRealLimitMs, {}};

void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }

// Texts compared as plain strings, so that a failure prints them readably.
std::string Text(const QString& text) { return text.toStdString(); }
std::string Text(const QStringList& texts) { return texts.join(" | ").toStdString(); }

// What the operator sees of one operation, as text, to compare whole.
QString ParameterText(const TmainFrm& w) {
  const ParameterControls c = ParameterControlsOf(w);
  QStringList parts = {QString::number(c.workMode),          QString::number(c.outputMode),
                       QString::number(c.trigger),           QString::number(c.power),
                       QString::number(c.fixFreq),           QString::fromStdString(c.readInterval),
                       QString::fromStdString(c.offset),     QString::fromStdString(c.outInterval),
                       QString::fromStdString(c.pulseWidth), QString::fromStdString(c.pulsePeriod),
                       QString::fromStdString(c.idInterval), QString::fromStdString(c.password)};
  for (int hop : c.hop) parts << QString::number(hop);
  for (bool b : c.antenna) parts << QString::number(b);
  for (bool b :
       {c.hopping, c.check6B, c.check6C, c.check6CMulti, c.check6C6B, c.buzzerOn, c.encryptEnabled})
    parts << QString::number(b);
  return parts.join(',');
}

QString ListText(const TmainFrm& w) {
  QStringList lines = {QString::number(w.ListedTagCount)};
  for (int i = 0; i < w.listData->count(); ++i) lines << w.listData->item(i)->text();
  return lines.join('\n');
}

QString IdentityText(const TmainFrm& w) {
  return QStringList{w.VerNumber->text(), QString::number(w.ReaderAddress),
                     w.edtOldSerialNo1->text(), w.edtOldSerialNo2->text()}
      .join(',');
}

struct Operation {
  Op op;
  const char* name;
  // Puts values into the controls that the reader would not send, so that
  // a reply reaching them would show.
  std::function<void(TmainFrm&)> prepare;
  std::function<void(TmainFrm&)> run;
  // The data controls the operation may set from the reply.
  std::function<QString(const TmainFrm&)> shown;
  // Outcome text (message boxes, or the security label).
  QStringList succeeded, failed;
  // The reply's data reaches the controls (else `shown` only proves that
  // nothing changed).
  bool showsReply = false;
  // On failure the field is left cleared (the handler empties it first)
  // instead of keeping its earlier text.
  bool clearsOnFailure = false;
};

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> ops = {
      {Op::Connect,
       "Connect reader",
       [](TmainFrm&) {},
       [](TmainFrm& w) { w.Connect->click(); },
       IdentityText,
       {"Connecting succeed!"},
       {"Connecting fail!"},
       true},
      {Op::CheckReader,
       "Check reader",
       [](TmainFrm& w) {
         w.WorkMode->setCurrentIndex(0);
         w.ReadInterval->setText("99");
         w.Offset->setText("7");
         w.Power->setCurrentIndex(3);
         w.CBAntenna3->setChecked(true);
         w.Hop4->setCurrentIndex(5);
         w.txtPassword->setText("1234");
       },
       [](TmainFrm& w) { w.ReadPara->click(); },
       ParameterText,
       {"read successfully!"},
       {"Fail to read!"},
       true},
      {Op::Save,
       "Save",
       [](TmainFrm&) {},
       [](TmainFrm& w) { w.WritePara->click(); },
       ParameterText,
       {"OK to set!"},
       {"Fail to set!"}},
      {Op::EpcRead,
       "EPC Read",
       [](TmainFrm& w) { w.ID6C->setText("earlier"); },
       [](TmainFrm& w) { w.Identify6C->click(); },
       [](const TmainFrm& w) { return w.ID6C->text(); },
       {"read successfully!"},
       {"Fail to read!"},
       true,
       true},
      {Op::MemoryRead,
       "memory Read",
       [](TmainFrm& w) { w.Read6CData->setText("earlier"); },
       [](TmainFrm& w) { w.Read6C->click(); },
       [](const TmainFrm& w) { return w.Read6CData->text(); },
       {"read successfully!"},
       {"Fail to read!"},
       true,
       true},
      {Op::Write,
       "Edit (write)",
       [](TmainFrm& w) { w.Write6CData->setText("0A 0B 0C 0D"); },
       [](TmainFrm& w) { w.Write6C->click(); },
       [](const TmainFrm& w) { return w.Write6CData->text(); },
       {"Write successfully!"},
       {"Fail to write!"}},
      {Op::Inventory,
       "inventory Read",
       [](TmainFrm& w) {
         w.listData->addItem("NO.1  earlier line");
         w.ListedTagCount = 1;
       },
       [](TmainFrm& w) { w.btnRead->click(); },
       ListText,
       {},
       {},
       true},
      {Op::EditAddress,
       "Edit address",
       [](TmainFrm& w) {
         w.edtNewSerialNo1->setText("00");
         w.edtNewSerialNo2->setText("05");
       },
       [](TmainFrm& w) { w.btnSetAddress->click(); },
       IdentityText,
       {"Edit address successfully!"},
       {"Fail to edit address!"}},
      {Op::Security,
       "Security",
       [](TmainFrm& w) { w.SecurityLabel->setText("earlier"); },
       [](TmainFrm& w) { w.btnSecurity->click(); },
       [](const TmainFrm&) { return QString(); },
       {"Encrypt card is successful"},
       {"Encrypt card is failed"}},
  };
  return ops;
}

class FaultTest : public WindowFixture<::testing::TestWithParam<FaultRow>> {
 protected:
  // A fresh reader (quick replies while a cell is set up; the operation
  // under test gets them at the line's real pace) and window on COMn,
  // connected unless the operation is the connection itself.
  void SetUpCell(Op op) {
    messages.Clear();
    ASSERT_NO_FATAL_FAILURE(StartReader({.paced = false}, kCom));
    OpenWindow();
    w->com_port->setCurrentIndex(kCom - 1);
    if (op != Op::Connect) {
      ASSERT_NO_FATAL_FAILURE(ConnectReader());
    }
    Forget();
  }
  std::string OutcomeText(const Operation& op) const {
    QStringList seen = messages.Messages();
    if (op.op == Op::Security) seen << w->SecurityLabel->text();
    return Text(seen);
  }

  // Runs the operation under the row's trouble; returns how long it took.
  std::chrono::milliseconds RunUnderTrouble(const FaultRow& row, const Operation& op) {
    std::thread killer;
    switch (row.trouble) {
      case Trouble::None: break;
      case Trouble::Fault: reader->SetFault(row.fault, row.delayMs); break;
      case Trouble::Vanish:
        // The reader holds back its reply and dies once the command is in.
        reader->SetFault(sim::Fault::Delay, 60'000);
        killer = std::thread([r = reader.get()] {
          const auto give_up = Clock::now() + std::chrono::seconds(5);
          while (r->ReceivedFrames().empty() && Clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          r->Vanish();
        });
        break;
      case Trouble::Unplugged: reader->Stop(); break;
      case Trouble::LinkRemoved:
        std::filesystem::remove(ComLinkFolder() + "/com" + std::to_string(kCom));
        break;
    }
    SerialPort->SetReplyLimitForTesting(row.limitMs);
    reader->SetPaced(true);
    const auto start = Clock::now();
    op.run(*w);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    if (killer.joinable()) killer.join();
    return took;
  }
};

TEST_P(FaultTest, EveryOperationShowsItsOutcomeAndOnlyDataThatArrived) {
  const FaultRow& row = GetParam();
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.name);
    const Outcome outcome = row.outcome[static_cast<int>(op.op)];
    const bool succeeds = outcome == ok;

    // What a sound reply shows, to compare the accepted damaged ones with.
    std::string sound;
    if (succeeds) {
      ASSERT_NO_FATAL_FAILURE(SetUpCell(op.op));
      op.prepare(*w);
      const std::string before = Text(op.shown(*w));
      RunUnderTrouble(kSound, op);
      ASSERT_EQ(OutcomeText(op), Text(op.succeeded));
      sound = Text(op.shown(*w));
      if (op.showsReply) {
        ASSERT_NE(sound, before) << "the prepared values must differ from the reader's";
      }
    }

    ASSERT_NO_FATAL_FAILURE(SetUpCell(op.op));
    op.prepare(*w);
    const std::string before = Text(op.shown(*w));
    const auto took = RunUnderTrouble(row, op);

    if (outcome == lost) {
      // One message, the page's own outcome (and label) left as it was.
      QStringList said = {QString("Reader disconnected: COM%1").arg(kCom)};
      if (op.op == Op::Security) said << "earlier";  // as prepared
      EXPECT_EQ(OutcomeText(op), Text(said));
      EXPECT_TRUE(w->Connect->isEnabled());
      EXPECT_FALSE(w->DisConnect->isEnabled());
      EXPECT_FALSE(w->TabSheet2->isEnabled());
      EXPECT_FALSE(SerialPort->IsOpen());
    } else {
      EXPECT_EQ(OutcomeText(op), Text(succeeds ? op.succeeded : op.failed));
      // A failure's box says why under its fixed text; a success needs no
      // line of its own.
      for (const QString& detail : messages.Details())
        EXPECT_EQ(detail.isEmpty(), succeeds) << detail.toStdString();
    }
    if (succeeds) {
      EXPECT_EQ(Text(op.shown(*w)), sound);
    } else {
      EXPECT_EQ(Text(op.shown(*w)), op.clearsOnFailure ? "" : before) << "data that did not arrive";
    }
    if (op.op == Op::Connect) {
      EXPECT_EQ(w->Connect->isEnabled(), !succeeds);
      EXPECT_EQ(w->ReadPara->isEnabled(), succeeds);
      EXPECT_EQ(w->TabSheet2->isEnabled(), succeeds);
    }
    EXPECT_LT(took.count(), row.limitMs + kSlackMs) << "the exchange must end within its limit";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "wait cursor left behind";

    if (row.reconnect) {
      // A new reader on the same COM port: "Connect reader" works again
      // (after "Disconnect" where the window was connected).
      ASSERT_NO_FATAL_FAILURE(StartReader({.paced = false}, kCom));
      if (w->DisConnect->isEnabled()) w->DisConnect->click();
      messages.Clear();
      w->Connect->click();
      EXPECT_EQ(Text(messages.Messages()), "Connecting succeed!");
      EXPECT_EQ(Text(IdentityText(*w)), "VerV1.02,1,00,01");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<FaultRow>& info) {
                           return info.param.name;
                         });

}  // namespace

// SPDX-License-Identifier: Apache-2.0
#pragma once
// Every text the window shows the operator as an outcome, in one place. The
// reader's operations return plain records and failures; these are the
// words the window puts on them.
#include <QString>
#include <QStringList>
#include <string_view>

#include "reader/tag_bank.h"

namespace ui::window::texts {

// Connection.
inline const QString kConnectSucceeded = QStringLiteral("Connecting succeed!");
inline const QString kConnectFailed = QStringLiteral("Connecting fail!");
// The detail line under "Connecting fail!" when the port opened but the
// identification failed (an open failure is described by the port layer).
inline const QString kNoReplyDetail =
    QStringLiteral("no reply within 2 s at 9600 8N1 (check power, wiring, address)");
// The same through a device server: the port (a TCP connection) opened,
// so what stays silent is the server's serial side or the reader.
inline const QString kNoReplyThroughServerDetail = QStringLiteral(
    "no reply within 2 s through the device server (check its serial side: 9600 8N1, and the "
    "reader's power and address)");
// A server that does not speak RFC 2217: the "Network reader…" dialog's
// "Kind" chooses raw TCP.
inline QString NotRfc2217(const QString& path) {
  return path + QStringLiteral(
                    ": no RFC 2217 answer from the device server (a raw TCP port? choose "
                    "Kind \"Raw TCP\" under \"Network reader\u2026\")");
}
// Why an exchange brought no sound reply, in the words uhfctl uses (the
// causes come from reader/reply_cause.h): the connect's detail line and the
// status line say them.
inline const QString kBytesWithoutReply = QStringLiteral("bytes arrived but no valid reply");
inline QString BytesWithoutReplyDetail(const QString& firstBytesHex) {
  return kBytesWithoutReply + QLatin1Char(':') + firstBytesHex;
}
inline QString IncompleteReply(int arrived, int announced) {
  return QStringLiteral("incomplete reply (%1 of %2 bytes)").arg(arrived).arg(announced);
}
// The detail lines under an operation's failure that has no reply cause.
inline QString NoReplyWithin(int ms) { return QStringLiteral("no reply within %1 ms").arg(ms); }
inline QString TooShortReply(int bytes) {
  return QStringLiteral("reply too short for what it should carry (%1 bytes)").arg(bytes);
}
inline const QString kPortClosedDetail = QStringLiteral("the port is not open");
inline const QString kNoTagInField = QStringLiteral("no tag in the field (reader status 01)");
inline const QString kMemoryRefused = QStringLiteral(
    "reader status 01: no tag answered, or the words are outside the tag's memory or locked");
inline QString Refused(const QString& statusHex) {
  return QStringLiteral("refused (reader status %1)").arg(statusHex);
}
// A reply is taken whatever its checksum; the status line notes a bad one.
inline const QString kChecksumNote =
    QStringLiteral("checksum does not add up; reply taken as it is");
inline const QString kPortLostDetail = QStringLiteral("the device went away");
inline const QString kNotWrittenDetail = QStringLiteral("the command could not be sent");
// The one message when the device goes away while connected.
inline QString ReaderDisconnected(const QString& port) {
  return QStringLiteral("Reader disconnected: ") + port;
}
// The status line while "Connect reader" waits for the reader.
inline QString Connecting(const QString& port) {
  return QStringLiteral("Connecting to ") + port + QChar(0x2026);
}
// The status line after the operator cancelled a network connect.
inline QString ConnectCancelled(const QString& port) {
  return QStringLiteral("connecting to ") + port + QStringLiteral(" cancelled");
}
inline const QString kCancel = QStringLiteral("Cancel");
// What the identification shows before the version characters.
inline const QString kVersionPrefix = QStringLiteral("Ver");
// Shown on every visit to pages 1 to 4 while connected (the colon is the
// full-width one, U+FF1A).
inline const QString kWorkModeNote = QString::fromUtf8("Note\xEF\xBC\x9ASet workmode to 'command'");

// Reader parameters ("Check reader", "Save") and tag reads share the read
// texts.
inline const QString kReadSucceeded = QStringLiteral("read successfully!");
inline const QString kReadFailed = QStringLiteral("Fail to read!");
inline const QString kSetSucceeded = QStringLiteral("OK to set!");
inline const QString kSetFailed = QStringLiteral("Fail to set!");

// Where the "System setup" page's values come from (parameter_origin.h).
inline QString OriginLine(const QString& origin) { return QStringLiteral("Values: ") + origin; }
inline const QString kFactoryDefaults = QStringLiteral("factory defaults");
inline QString ReaderAtTime(const QString& port, const QString& address, const QString& time) {
  return QStringLiteral("%1 at %2, %3").arg(port, address, time);
}
inline QString ReadFrom(const QString& where) { return QStringLiteral("read from ") + where; }
inline QString WrittenTo(const QString& where) { return QStringLiteral("written to ") + where; }
inline QString ThenEdited(const QString& origin) {
  return origin + QStringLiteral(", then edited");
}
// The status line after "Save" says what went to the reader.
inline QString Saved(const QString& origin, bool fromThisReader) {
  const QString what = origin.startsWith(kFactoryDefaults) ? QStringLiteral("the ") + origin
                                                           : QStringLiteral("the values ") + origin;
  return QStringLiteral("saved ") + what +
         (fromThisReader ? QString() : QStringLiteral(" — not read from this reader"));
}
// The opt-in read of the parameters after every "Connect reader".
inline const QString kReadOnConnect = QStringLiteral("Check reader on connect");
// "Region…" on the setup page, and the question before values outside it
// are sent.
// Alt+G: R and r are taken on the page.
inline const QString kRegionNone = QStringLiteral("Re&gion\u2026");
inline const QString kRegionName = QStringLiteral("Region");
inline const QString kRegionNoneTip =
    QStringLiteral("No region chosen: Save sends the values unchecked");
inline QString RegionButton(const QString& id) {
  return QStringLiteral("Re&gion: ") + id + QChar(0x2026);
}
inline QString RegionTip(const QString& title) {
  return QStringLiteral("Save checks channels and power against ") + title;
}
inline QString OutsideRegion(const QString& title) {
  return QStringLiteral("These values are outside ") + title + QStringLiteral(":");
}
inline const QString kSendAnyway = QStringLiteral("Send anyway");
inline const QString kDoNotSend = QStringLiteral("Don't send");
inline QString ParametersNotRead(const QString& why) {
  return QStringLiteral("parameters not read on connect: ") + why;
}

// Tag memory.
inline const QString kWriteSucceeded = QStringLiteral("Write successfully!");
inline const QString kWriteFailed = QStringLiteral("Fail to write!");
inline QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
// The bank lists ("Reserve", "EPC Bank", ...): the item index is the bank
// byte sent.
inline QStringList TagBankNames() {
  QStringList names;
  for (const reader::BankNames& bank : reader::kBanks) names << Latin1(bank.listItem);
  return names;
}

// The status line after "Edit": which bytes went where ("EPC word 2").
// Long data shows its first bytes and its size; the status line's tooltip
// has them all.
inline QString BankWord(int bank, int word) {
  const reader::BankNames* names = reader::NamesOf(bank);
  const QString name = names ? Latin1(names->name) : QStringLiteral("bank %1").arg(bank);
  return QStringLiteral("%1 word %2").arg(name).arg(word);
}
inline QString Wrote(const QString& bytesHex, const QString& where) {
  return QStringLiteral("wrote %1 to %2").arg(bytesHex, where);
}
inline QString WriteNotConfirmed(const QString& where) {
  return QStringLiteral("write to %1 not confirmed").arg(where);
}

// Device address and card security.
inline const QString kAddressEdited = QStringLiteral("Edit address successfully!");
inline const QString kAddressEditFailed = QStringLiteral("Fail to edit address!");
inline const QString kAddressBoxWrong = QStringLiteral("New serial Number is wrong!");
// The status line after "Edit address": the window keeps sending to the
// old address until the next "Connect reader" reads the new one, and that
// button is off while connected.
inline QString AddressNowAnswers(const QString& address) {
  return QStringLiteral(
             "the reader now answers at address %1: \"Disconnect\", then \"Connect reader\"")
      .arg(address);
}
inline const QString kEncryptSucceeded = QStringLiteral("Encrypt card is successful");
inline const QString kEncryptFailed = QStringLiteral("Encrypt card is failed");

// A field's text that is not an integer.
inline QString ConversionMessage(const QString& text) {
  return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

}  // namespace ui::window::texts

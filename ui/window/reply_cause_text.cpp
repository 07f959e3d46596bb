// SPDX-License-Identifier: Apache-2.0
#include "ui/window/reply_cause_text.h"

#include <QStringList>
#include <algorithm>
#include <chrono>
#include <span>

#include "reader/reply_cause.h"
#include "ui/window/display_text.h"
#include "ui/window/operator_texts.h"
#include "wire/frame.h"

namespace ui::window {

namespace {

// " CC 01 00": the first bytes that came, as the connect's detail line
// has always shown them.
QString FirstBytesText(const exchange::Result& result) {
  // The count of arrived bytes can exceed the few that are kept, so the span is held to the kept
  // ones; a count of 0 gives an empty span.
  const int kept = std::clamp(result.arrived, 0, exchange::Result::kFirstBytesKept);
  return HexText(std::span(result.firstArrived.data(), static_cast<std::size_t>(kept)));
}

// What a whole reply says besides its data: the reader's refusal, a bad
// checksum.
QStringList ReplyNotes(const exchange::Result& result) {
  // Stays empty for a reply with status 00 and a matching checksum, which leaves ExchangeNote with
  // the timing alone.
  QStringList notes;
  const std::uint8_t status = result.reply.At(wire::kStatusPosition);
  // Status 01 to a memory read or write may also mean words the tag does
  // not have or will not give.
  if (reader::NoTagInField(result.reply))
    notes << (result.reply.At(wire::kReplyCodePosition) == wire::kCodeTagMemory
                  ? texts::kMemoryRefused
                  : texts::kNoTagInField);
  else if (status != wire::kStatusOk)
    notes << texts::Refused(QStringLiteral("%1").arg(status, 2, 16, QLatin1Char('0')).toUpper());
  // Tested apart from the status, so a refusal with a bad checksum yields both notes, the refusal
  // first.
  if (!reader::ChecksumAddsUp(result.reply)) notes << texts::kChecksumNote;
  return notes;
}

}  // namespace

QString ExchangeNote(const exchange::Result& result) {
  // The cast cuts off fractions: 45.9 ms is shown as 45.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(result.roundTrip).count();
  if (result.Replied()) {
    QStringList parts{QStringLiteral("reply in %1 ms").arg(ms)};
    parts << ReplyNotes(result);
    return parts.join(QStringLiteral(" — "));
  }
  const QString after = QStringLiteral(" after %1 ms").arg(ms);
  // This outcome alone is broken down by cause; the others go straight to their general name
  // below.
  if (result.outcome == exchange::Outcome::NoReply) {
    const reader::MissingReply missing = reader::MissingReplyOf(result);
    switch (missing.kind) {
      case reader::MissingReply::Kind::Incomplete:
        return texts::IncompleteReply(missing.arrived, missing.announced) + after;
      // The ellipsis appears when more bytes arrived than were kept; if exactly the kept number
      // came, the list is complete and ends without it.
      case reader::MissingReply::Kind::Unassembled:
        return texts::kBytesWithoutReply + after + QLatin1Char(':') + FirstBytesText(result) +
               (missing.arrived > exchange::Result::kFirstBytesKept ? QStringLiteral(" …")
                                                                    : QString());
      // Silence needs no detail, so it falls through to the outcome's name and the elapsed time.
      case reader::MissingReply::Kind::Silent: break;
    }
  }
  const std::string_view outcome = exchange::OutcomeName(result.outcome);
  return QString::fromUtf8(outcome.data(), static_cast<qsizetype>(outcome.size())) + after;
}

// One failure is worded here from the path alone; the rest keep the port layer's description.
QString OpenFailureDetail(const port::OpenError& error) {
  if (error.failure == port::OpenFailure::NotRfc2217)
    return texts::NotRfc2217(QString::fromStdString(error.path));
  return QString::fromStdString(port::Describe(error));
}

QString IdentifyFailureDetail(const exchange::Result& result, bool network) {
  // A lost port or an unwritten command explains the failure by itself, so these are settled
  // before the arrived bytes are looked at.
  switch (result.outcome) {
    case exchange::Outcome::PortLost: return texts::kPortLostDetail;
    case exchange::Outcome::NotWritten: return texts::kNotWrittenDetail;
    default: break;
  }
  const reader::MissingReply missing = reader::MissingReplyOf(result);
  switch (missing.kind) {
    case reader::MissingReply::Kind::Silent:
      return network ? texts::kNoReplyThroughServerDetail : texts::kNoReplyDetail;
    case reader::MissingReply::Kind::Incomplete:
      return texts::IncompleteReply(missing.arrived, missing.announced);
    // Leaves the switch for the final return, which quotes the first bytes.
    case reader::MissingReply::Kind::Unassembled: break;
  }
  return texts::BytesWithoutReplyDetail(FirstBytesText(result));
}

// Splits on whether a whole reply came: if so, the reply's own notes explain the failure; if not,
// the outcome and the arrived bytes do.
QString FailureDetail(const exchange::Result& result, int replyLimitMs) {
  if (result.Replied()) {
    QStringList notes = ReplyNotes(result);
    // A reply with status 00 that failed is one too short for its data.
    if (result.reply.At(wire::kStatusPosition) == wire::kStatusOk)
      notes.prepend(texts::TooShortReply(result.reply.size()));
    return notes.join(QStringLiteral(" — "));
  }
  switch (result.outcome) {
    case exchange::Outcome::NoReply:
      // Silence is answered here because this text names the time limit, which
      // IdentifyFailureDetail does not receive.
      if (reader::MissingReplyOf(result).kind == reader::MissingReply::Kind::Silent)
        return texts::NoReplyWithin(replyLimitMs);
      // Incomplete or unassembled bytes get the same wording as a failed identification. The
      // network argument keeps its default, which matters for silence alone.
      return IdentifyFailureDetail(result);
    // Needs its own case: IdentifyFailureDetail has none for a closed port and would judge it by
    // the arrived bytes.
    case exchange::Outcome::PortClosed: return texts::kPortClosedDetail;
    default: return IdentifyFailureDetail(result);
  }
}

}  // namespace ui::window

// SPDX-License-Identifier: Apache-2.0
#pragma once
// The words for one frame on the line: a plain row, as the frame tap
// reported it, turned into the texts of the window's frame log columns and
// into the shared trace line format; uhfctl --trace prints the same
// meanings. Widget-free, so a table of frames pins it down.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "link/exchange.h"

namespace dissect {

using Kind = exchange::TapEvent::Kind;

// One frame (or a timeout, or dropped strays) as the log keeps it.
struct FrameRow {
  Kind kind = Kind::Command;
  double ms = 0;                                         // since the log's start (the connect)
  std::vector<std::uint8_t> bytes;                       // the frame, or what had arrived
  exchange::Outcome outcome = exchange::Outcome::Reply;  // Reply and Failure rows
  std::chrono::microseconds roundTrip{0};                // Reply and Failure rows
  int strayReplies = 0;                                  // Stray rows
  unsigned lineErrors = 0;                               // LineError rows
  int limitMs = 0;                                       // the reply limit in force
  // Failure rows: the bytes that came off the line, counted, and the first
  // of them as they came (empty for every other row).
  int arrived = 0;
  std::vector<std::uint8_t> firstArrived;
  // The command this row answers (Reply and Failure rows): a reply echoes
  // only the code, and 0x82 is both identify and set address.
  std::uint8_t answersCode = 0;
  std::uint8_t answersAccess = 0;
};

// Rows from the tap's events, each reply or failure marked with the command
// it answers: the last command seen.
class FrameFollower {
 public:
  // Notes the code and access of a command; call it for every event, also
  // those that make no row.
  void Follow(const exchange::TapEvent& event);
  // The event as a row, `ms` after the start its owner chose.
  FrameRow Row(const exchange::TapEvent& event, double ms) const;
  std::uint8_t lastCode() const { return lastCode_; }
  std::uint8_t lastAccess() const { return lastAccess_; }

 private:
  std::uint8_t lastCode_ = 0, lastAccess_ = 0;
};

// "12.345": milliseconds with three decimals.
std::string TimeText(const FrameRow& row);
// "cmd", "rep" or "---", as in the trace lines.
std::string DirectionText(const FrameRow& row);
// The bytes as upper-case pairs separated by blanks, the password bytes of
// a parameter frame as "**" unless secrets are revealed.
std::string HexText(const FrameRow& row, bool revealSecrets);
// What the frame says: the command and its fields, or the reply's status,
// contents, checksum verdict (for display only) and round trip; timeouts
// and strays in words.
std::string FrameMeaning(const FrameRow& row, bool revealSecrets);
// The row in the shared trace line format, as the command-line tool's trace
// and the virtual reader's log write it (a failure with bytes is two lines).
std::string TraceText(const FrameRow& row, bool revealSecrets);

}  // namespace dissect

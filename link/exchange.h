// SPDX-License-Identifier: Apache-2.0
#pragma once
// What one exchange came to, the frame tap that reports every frame, and
// the exchanger that runs one exchange: the link itself, or a front end's
// runner around it.
#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>

#include "wire/command_frame.h"
#include "wire/reply_view.h"

namespace exchange {

using Clock = std::chrono::steady_clock;

enum class Outcome {
  Reply,       // a whole reply to the command arrived in time
  NoReply,     // none within the reply limit
  PortClosed,  // no port open: nothing was sent
  PortLost,    // the device went away (unplugged, hung up)
  NotWritten,  // the frame did not go out whole
};

// "reply", "no reply", "port closed", "port lost", "not written".
std::string_view OutcomeName(Outcome outcome);

struct Result {
  Outcome outcome = Outcome::PortClosed;
  // The bytes taken into the reply (position 0 = the reply's 0xCC), in the
  // link's receive buffer: valid until the next exchange. Positions the
  // reply did not reach read as 0.
  wire::ReplyView reply;
  // From the end of the write to the reply's completion (or to giving up).
  std::chrono::microseconds roundTrip{0};
  int strayReplies = 0;  // replies to other commands dropped meanwhile
  // Bytes discarded before the command went out while the line settled
  // after an exchange that got no reply (its reply, come late).
  int lateBytes = 0;
  // Every byte that came off the line during the exchange, counted, and the
  // first of them as they came, whether or not they made a reply: says
  // "something answered, but not sensibly" when no reply was assembled.
  static constexpr int kFirstBytesKept = 16;
  int arrived = 0;
  std::array<std::uint8_t, kFirstBytesKept> firstArrived{};

  bool Replied() const { return outcome == Outcome::Reply; }
};

// Runs one exchange: sends a command frame and waits for its whole reply.
// The reader's operations (reader::Session) work over this, so the
// command-line tool (on the link) and the window (on its input-aware
// runner) take the same route to the reader.
class Exchanger {
 public:
  virtual ~Exchanger() = default;
  // The result's reply bytes stay valid until the next exchange.
  virtual Result Exchange(const CommandFrame& frame) = 0;
};

// One row of the frame tap.
struct TapEvent {
  enum class Kind {
    Command,    // a command frame went out (bytes: the frame)
    Reply,      // its reply arrived (bytes: the reply)
    Failure,    // the exchange ended without one (bytes: what had arrived)
    Stray,      // replies to other commands were dropped (count in strayReplies)
    LineError,  // the line reported errors (port::LineError bits in lineErrors)
  };
  Kind kind = Kind::Command;
  Clock::time_point at;
  std::span<const std::uint8_t> bytes;
  Outcome outcome = Outcome::Reply;        // Reply and Failure rows
  std::chrono::microseconds roundTrip{0};  // Reply and Failure rows
  int strayReplies = 0;                    // Stray rows
  unsigned lineErrors = 0;                 // LineError rows
  int limitMs = 0;                         // the reply limit in force
  // Failure rows: every byte that came off the line, counted, and the first
  // of them as they came (bytes holds only what the reply assembler kept).
  int arrived = 0;
  std::span<const std::uint8_t> firstArrived;
};

// An observer of every frame. Called on the thread that runs the exchange
// (in the window, its exchange thread), after the fact; taps are added and
// removed on that thread, or on another one while no exchange runs.
class Tap {
 public:
  virtual ~Tap() = default;
  virtual void OnFrame(const TapEvent& event) = 0;
};

}  // namespace exchange

// SPDX-License-Identifier: Apache-2.0
#include "sim/command_parser.h"

#include <algorithm>
#include <utility>

#include "wire/checksum.h"
#include "wire/frame.h"

namespace sim {

namespace {
using wire::kCommandHeader;
constexpr int kHeaderBytes = 6;
}  // namespace

CommandParser::CommandParser(FrameSink onFrame, FrameSink onRejected)
    : onFrame_(std::move(onFrame)), onRejected_(std::move(onRejected)) {}

int CommandParser::FrameSize(const std::uint8_t* header6) {
  return wire::CommandFrameSize(header6);
}

void CommandParser::Feed(const std::uint8_t* bytes, int n) {
  pending_.insert(pending_.end(), bytes, bytes + n);
  Scan();
}

// After a scan, pending_ is empty or starts at the header of an unfinished frame. Removing that
// one byte makes the next scan look for a later header, and the loop ends because every round
// shortens the buffer.
void CommandParser::DropStalledFrame() {
  while (!pending_.empty()) {
    pending_.erase(pending_.begin());
    Scan();
  }
}

void CommandParser::Scan() {
  for (;;) {
    // Drop everything before the next header byte.
    auto header = std::find(pending_.begin(), pending_.end(), kCommandHeader);
    pending_.erase(pending_.begin(), header);
    // FrameSize reads six bytes, so a shorter rest waits in pending_ for the next Feed.
    if (pending_.size() < kHeaderBytes) return;

    const auto size = static_cast<std::size_t>(FrameSize(pending_.data()));
    if (pending_.size() < size) return;

    std::vector<std::uint8_t> frame(pending_.begin(), pending_.begin() + size);
    const int n = static_cast<int>(size);
    if (FrameChecksum(frame.data(), n - 1) == frame[size - 1]) {
      // The frame is a copy and leaves pending_ before the sink runs, so a sink that asks for the
      // partial frame sees only the bytes after it.
      pending_.erase(pending_.begin(), pending_.begin() + size);
      onFrame_(frame);
    } else {
      // Resynchronise: the next 0x7C may sit inside the rejected bytes.
      pending_.erase(pending_.begin());
      if (onRejected_) onRejected_(frame);
    }
  }
}

}  // namespace sim

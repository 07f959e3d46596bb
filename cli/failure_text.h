// SPDX-License-Identifier: Apache-2.0
#pragma once
// Why an operation failed, in words that point at the cause: what came
// back (nothing, too little, something else), the reader's status, and
// where to look next.
#include <cstdint>
#include <optional>
#include <string>

#include "link/exchange.h"
#include "reader/outcome.h"
#include "reader/session.h"

namespace cli {

struct FailureSetting {
  int replyLimitMs = 0;
  std::optional<std::uint16_t> address;  // given with --address
  // The tag memory words the failed exchange asked for, if it did.
  std::optional<reader::MemoryWords> memoryWords;
  std::string farewell;  // what the far end said as it closed the line
};

// "no tag in the field (reader status 01)", "reader status 01: no tag
// answered, or tid words 0–15 are outside the tag's memory or locked"
// (a memory read or write), "incomplete reply (20 of 41
// bytes)", "bytes arrived but no valid reply: CC 01 ...", "no reply within
// 500 ms — is the reader at address 2? `uhfctl identify` finds it" ...
// last: the operation's exchange, when there was one.
std::string FailureText(reader::Failure failure, const exchange::Result* last,
                        const FailureSetting& setting);

// "1 tag", "3 tags".
std::string Counted(long long n, const std::string& singular);

}  // namespace cli

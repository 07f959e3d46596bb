// SPDX-License-Identifier: Apache-2.0
#include "sim/fault.h"

#include <array>
#include <utility>

#include "wire/checksum.h"
#include "wire/frame.h"
#include "wire/hex_text.h"

namespace sim {

namespace {

// None first, then the list in its own order.
constexpr std::pair<Fault, const char*> kNames[] = {{Fault::None, "none"},
#define UHF_SIM_FAULT_NAME(value, name, description) {Fault::value, name},
                                                    UHF_SIM_FAULT_LIST(UHF_SIM_FAULT_NAME)
#undef UHF_SIM_FAULT_NAME
};

// None has no entry here, unlike in kNames, so FaultDescription answers it with its fallback text.
constexpr std::pair<Fault, const char*> kDescriptions[] = {
#define UHF_SIM_FAULT_DESCRIPTION(value, name, description) {Fault::value, description},
    UHF_SIM_FAULT_LIST(UHF_SIM_FAULT_DESCRIPTION)
#undef UHF_SIM_FAULT_DESCRIPTION
};

// None of these is 0xCC, so a client hunting for the header drops them all.
const std::vector<std::uint8_t> kNoise = {0x55, 0xAA, 0x00, 0x7C, 0xFF};

void SetStatus(std::vector<std::uint8_t>& reply, std::uint8_t status) {
  // A reply shorter than the smallest plain one, an emptied one included, is left alone, since the
  // writes below could fall outside it.
  if (static_cast<int>(reply.size()) < wire::PlainReplySize(0)) return;
  reply[wire::kStatusPosition] = status;
  const int last = static_cast<int>(reply.size()) - 1;
  // Must follow the status change, because the checksum covers every byte before the last.
  reply[last] = FrameChecksum(reply.data(), last);
}

}  // namespace

// Works on its own copy of the reply. Delay changes no bytes here, so the waiting is left to the
// caller.
std::vector<std::uint8_t> ApplyFault(Fault fault, std::vector<std::uint8_t> reply) {
  switch (fault) {
    case Fault::None:
    case Fault::Delay: break;
    case Fault::NoReply: reply.clear(); break;
    case Fault::Status01: SetStatus(reply, wire::kStatusFailed); break;
    case Fault::Status02: SetStatus(reply, 0x02); break;
    case Fault::NoiseBeforeHeader: reply.insert(reply.begin(), kNoise.begin(), kNoise.end()); break;
    // Integer division rounds down: 7 bytes are cut to 3, and a single byte to none.
    case Fault::CutShort: reply.resize(reply.size() / 2); break;
    case Fault::WrongChecksum:
      // An increment from 0xFF wraps to 0x00, which still differs from the right value. An empty
      // reply has no last byte to change.
      if (!reply.empty()) ++reply.back();
      break;
  }
  return reply;
}

std::string FaultName(Fault fault) {
  for (const auto& [value, name] : kNames) {
    if (value == fault) return name;
  }
  return "?";
}

// The match is exact and case-sensitive, and "none" is accepted as a name too.
std::optional<Fault> ParseFaultName(const std::string& name) {
  for (const auto& [value, text] : kNames) {
    if (name == text) return value;
  }
  return std::nullopt;
}

std::optional<FaultRequest> ParseFaultRequest(const std::string& text) {
  const auto colon = text.find(':');
  // Without a colon, find gives npos and substr takes the whole text as the name.
  const auto fault = ParseFaultName(text.substr(0, colon));
  if (!fault) return std::nullopt;
  FaultRequest request{*fault, 0};
  if (colon == std::string::npos) return request;
  const std::string ms = text.substr(colon + 1);
  // Digits only, so signs and blanks are refused, as is "delay:" with nothing after it. At most
  // seven digits keeps the value to 9999999, which stoi can convert without throwing.
  if (ms.empty() || ms.size() > 7 || ms.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  request.delayMs = std::stoi(ms);
  return request;
}

std::string HexLine(const std::string& prefix, const std::vector<std::uint8_t>& bytes) {
  return prefix + wire::HexBytes(bytes.data(), static_cast<int>(bytes.size()));
}

std::string FaultDescription(Fault fault) {
  for (const auto& [f, description] : kDescriptions)
    if (f == fault) return description;
  return "replies as it should";
}

}  // namespace sim

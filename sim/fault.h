// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// Every way the virtual reader can misbehave on request, in one list: the
// enum, kAllFaults, the command-line names and the help's descriptions are
// all made from it, so a fault added here is in each of them (and in every
// test that walks kAllFaults). Each entry: value, command-line name, what
// it does.
#define UHF_SIM_FAULT_LIST(X)                                                        \
  X(NoReply, "noreply", "stays silent")                                              \
  X(Status01, "status01", "replies with status 01 (failed), the rest as it is")      \
  X(NoiseBeforeHeader, "noise", "sends bytes other than 0xCC before the reply")      \
  X(CutShort, "cutshort", "sends only the first half of the reply")                  \
  X(WrongChecksum, "wrongchecksum", "sends the reply with its last byte off by one") \
  X(Delay, "delay", "waits the given milliseconds before replying (delay:ms)")       \
  X(Status02, "status02", "replies with status 02, which no reply may carry, the rest as it is")

enum class Fault {
  None,
#define UHF_SIM_FAULT_VALUE(value, name, description) value,
  UHF_SIM_FAULT_LIST(UHF_SIM_FAULT_VALUE)
#undef UHF_SIM_FAULT_VALUE
};

// Every fault but None, in the order above.
inline constexpr std::array kAllFaults = {
#define UHF_SIM_FAULT_ENTRY(value, name, description) Fault::value,
    UHF_SIM_FAULT_LIST(UHF_SIM_FAULT_ENTRY)
#undef UHF_SIM_FAULT_ENTRY
};

// The bytes that go on the line for a reply under a fault (Delay and None
// leave it as it is, NoReply empties it). Status faults keep the checksum
// correct, so only the status byte is wrong.
std::vector<std::uint8_t> ApplyFault(Fault fault, std::vector<std::uint8_t> reply);

// Names used on the command line: "none" and the names in the list above.
std::string FaultName(Fault fault);
std::optional<Fault> ParseFaultName(const std::string& name);
// What the fault does, for the help: "sends only the first half of the reply".
std::string FaultDescription(Fault fault);

// "NAME" or "NAME:ms" (e.g. "delay:300"); the milliseconds only count for
// Delay but are accepted with any name.
struct FaultRequest {
  Fault fault = Fault::None;
  int delayMs = 0;
};
std::optional<FaultRequest> ParseFaultRequest(const std::string& text);

// "tx CC 01 00" style line: prefix, then each byte as a blank and two
// upper-case hexadecimal digits.
std::string HexLine(const std::string& prefix, const std::vector<std::uint8_t>& bytes);

}  // namespace sim

#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// Ways the virtual reader can misbehave on request.
enum class Fault {
  None,
  NoReply,            // stays silent
  Status01,           // status byte 01, rest of the reply unchanged
  NoiseBeforeHeader,  // a few bytes other than 0xCC precede the reply
  CutShort,           // only the first half of the reply is sent
  WrongChecksum,      // last byte off by one
  Delay,              // the reply waits a given number of milliseconds
  Status02,           // status byte 02, rest of the reply unchanged
};

// The bytes that go on the line for a reply under a fault (Delay and None
// leave it as it is, NoReply empties it). Status faults keep the checksum
// correct, so only the status byte is wrong.
std::vector<std::uint8_t> ApplyFault(Fault fault, std::vector<std::uint8_t> reply);

// Names used on the command line: none, noreply, status01, noise, cutshort,
// wrongchecksum, delay, status02.
std::string FaultName(Fault fault);
std::optional<Fault> ParseFaultName(const std::string& name);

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

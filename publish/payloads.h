// SPDX-License-Identifier: Apache-2.0
#pragma once
// The JSON of every message published (UTF-8, one line each). A read's own
// object is built in ReadObject alone, so a field added to a read (a
// decoded form of the EPC, say) is added there.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "publish/field_presence.h"
#include "reader/round.h"

namespace publish {

using Json = nlohmann::ordered_json;  // members in the order written

// One EPC of a round: its extra byte (the latest read's) and how often it
// was read, both in the round's own hexadecimal.
struct RoundRead {
  std::string epc;
  std::string extra;
  std::uint64_t count = 0;
};
// A round's records, one entry per EPC in the order first read.
std::vector<RoundRead> CountReads(const reader::Round& round);

Json ReadObject(const RoundRead& read);
// {"reader":…,"seq":…,"time":…,"reads":[…]}
std::string ReadsPayload(const std::string& readerId, std::uint64_t seq, const std::string& time,
                         const std::vector<RoundRead>& reads);
// {"event":"arrive"|"depart","epc":…,"time":…}
std::string EventPayload(const PresenceEvent& event, const std::string& time);

struct ReaderStatus {
  bool online = false;
  std::string port, version;
  unsigned address = 0;
  std::uint64_t dropped = 0;  // rounds dropped from a full queue
};
// {"state":"online","port":…,"address":…,"version":…,"dropped":…}, or
// {"state":"offline"} (with "dropped" when some were).
std::string StatusPayload(const ReaderStatus& status);

}  // namespace publish

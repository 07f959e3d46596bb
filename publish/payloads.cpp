// SPDX-License-Identifier: Apache-2.0
#include "publish/payloads.h"

#include <string_view>
#include <unordered_map>

namespace publish {

namespace {
// Invalid UTF-8 (a reader id from a strange port name) is replaced, never thrown.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }
}  // namespace

// Builds message payloads as JSON text and keeps no state between calls. A round takes two steps:
// its tags are merged here into one entry per EPC, then ReadsPayload wraps the entries through
// ReadObject. Reads A, B, A become A with count 2 and the third read's extra, then B with count 1.
std::vector<RoundRead> CountReads(const reader::Round& round) {
  std::vector<RoundRead> reads;
  std::unordered_map<std::string_view, std::size_t> index;
  for (const auto& tag : round.Tags()) {
    // The keys view the tag's text, not the copy in reads, whose strings may move when the vector
    // grows.
    const auto [it, added] = index.try_emplace(tag.epc, reads.size());
    if (added) reads.push_back({tag.epc, {}, 0});
    RoundRead& entry = reads[it->second];
    entry.extra = tag.extra;  // the latest
    ++entry.count;
  }
  return reads;
}

Json ReadObject(const RoundRead& read) {
  return Json{{"epc", read.epc}, {"extra", read.extra}, {"count", read.count}};
}

std::string ReadsPayload(const std::string& readerId, std::uint64_t seq, const std::string& time,
                         const std::vector<RoundRead>& reads) {
  // An array from the start: a default Json is null, so a round without tags would give null
  // instead of [].
  Json list = Json::array();
  for (const auto& read : reads) list.push_back(ReadObject(read));
  return Dump(Json{{"reader", readerId}, {"seq", seq}, {"time", time}, {"reads", std::move(list)}});
}

std::string EventPayload(const PresenceEvent& event, const std::string& time) {
  return Dump(Json{{"event", event.kind == PresenceEvent::Kind::Arrive ? "arrive" : "depart"},
                   {"epc", event.epc},
                   {"time", time}});
}

std::string StatusPayload(const ReaderStatus& status) {
  Json j{{"state", status.online ? "online" : "offline"}};
  if (status.online) {
    j["port"] = status.port;
    j["address"] = status.address;
    j["version"] = status.version;
    j["dropped"] = status.dropped;
  } else if (status.dropped > 0) {
    // Left out at zero, so the last will, made from a default ReaderStatus, claims no count.
    j["dropped"] = status.dropped;
  }
  return Dump(j);
}

}  // namespace publish

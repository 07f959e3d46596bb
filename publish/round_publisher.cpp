// SPDX-License-Identifier: Apache-2.0
#include "publish/round_publisher.h"

#include <unistd.h>

#include <climits>

#include "publish/field_presence.h"
#include "publish/mosquitto_client.h"
#include "publish/payloads.h"
#include "publish/publisher.h"
#include "wire/iso_time.h"

namespace publish {

namespace {

// Turns inventory rounds into reads, events and status messages and passes them to a Publisher,
// whose thread does the network work. The constructor settles ids and topics, sets the will and
// queues "online"; Take queues one round, and Finish ends the run with "offline" and a summary.
// Report, called after each round and while finishing, passes on the publisher's notes. The
// methods share status_ and seq_ without a lock, so they must be called from one thread at a time.
constexpr auto kStopGrace = std::chrono::seconds(5);
constexpr auto kStatusRefresh = std::chrono::seconds(1);  // a changed dropped count, at most
constexpr auto kDropNoteEvery = std::chrono::seconds(10);

std::string HostName() {
  // One byte longer than the size passed on, so the text ends in a zero even when the name is cut.
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

class MqttRoundPublisher : public RoundPublisher {
 public:
  MqttRoundPublisher(const Settings& settings, const ReaderFacts& reader, Notes notes);
  bool Take(const reader::Round& round) override;
  void Finish(bool waitForAll, const std::function<bool()>& stopped) override;

 private:
  using Steady = std::chrono::steady_clock;
  Message StatusMessage() const;
  bool GaveUpSaid();
  bool GaveUpSaid(const std::optional<std::string>& why);
  std::optional<std::string> Report();

  const Notes notes_;
  // The order matters: members are initialised as declared, and the default client id is built
  // from readerId_.
  std::string readerId_, clientId_;
  const int qos_;
  const std::size_t queueRounds_, queueBytes_;
  bool gaveUpSaid_ = false;
  std::string readsTopic_, eventsTopic_, statusTopic_;
  FieldPresence presence_;
  ReaderStatus status_;
  std::uint64_t seq_ = 0;
  Steady::time_point statusSent_{}, dropNoted_{};
  std::unique_ptr<Publisher> publisher_;
};

MqttRoundPublisher::MqttRoundPublisher(const Settings& s, const ReaderFacts& reader, Notes notes)
    : notes_(std::move(notes)),
      readerId_(s.readerId.empty() ? DefaultReaderId(reader.port, reader.address) : s.readerId),
      clientId_(s.clientId.empty() ? DefaultClientId(HostName(), readerId_) : s.clientId),
      qos_(s.qos),
      queueRounds_(s.queueRounds),
      queueBytes_(s.queueBytes),
      presence_(s.departAfter) {
  status_.online = true;
  status_.port = reader.port;
  status_.address = reader.address;
  status_.version = reader.version;
  const std::string base = s.topicPrefix + "/" + readerId_;
  readsTopic_ = base + "/reads";
  eventsTopic_ = base + "/events";
  statusTopic_ = base + "/status";
  // A copy with both ids filled in, since the client needs a clientId that is not empty.
  Settings session = s;
  session.readerId = readerId_;
  session.clientId = clientId_;
  publisher_ = std::make_unique<Publisher>(
      std::make_unique<MosquittoClient>(std::move(session),
                                        Message{statusTopic_, StatusPayload({}), qos_, true}),
      QueueLimits{queueRounds_, queueBytes_});
  // Queued before the first round, so rounds wait until "online" is handed over, unless a newer
  // status replaces it.
  publisher_->SetStatus(StatusMessage());
  statusSent_ = Steady::now();
  notes_.note("publish: to " + s.BrokerText() + "/" + readerId_ + " as " + clientId_);
}

bool MqttRoundPublisher::Take(const reader::Round& round) {
  const std::string time = wire::IsoTime(round.At());
  const auto reads = CountReads(round);
  std::vector<std::string> epcs;
  epcs.reserve(reads.size());
  for (const auto& r : reads) epcs.push_back(r.epc);
  std::vector<Message> messages;
  // Counted even when the queue later drops the round, so a consumer sees a gap in seq. Reads and
  // events are pushed as one round, so they are dropped together.
  messages.push_back({readsTopic_, ReadsPayload(readerId_, ++seq_, time, reads), qos_});
  for (const auto& event : presence_.Update(epcs, round.At()))
    messages.push_back({eventsTopic_, EventPayload(event, time), qos_});
  publisher_->PushRound(std::move(messages));
  return !GaveUpSaid(Report());
}

void MqttRoundPublisher::Finish(bool waitForAll, const std::function<bool()>& stopped) {
  if (GaveUpSaid()) {
    publisher_->Close();
    return;
  }
  // "offline" goes once what is queued (the "online" status among it) is
  // delivered: only the newest status waits in the queue, so a run shorter
  // than the connect would otherwise never say it was online.
  status_.online = false;
  bool offlineSet = false;
  const auto setOffline = [&] {
    status_.dropped = publisher_->dropped();
    publisher_->SetStatus(StatusMessage());
    offlineSet = true;
  };
  std::optional<Steady::time_point> graceFrom;
  bool delivered = false;
  for (;;) {
    // Short waits, so that stopped() and the publisher's notes are looked at in between.
    delivered = publisher_->WaitDelivered(std::chrono::milliseconds(100));
    if (delivered) {
      // The first full delivery covers the rounds and "online"; setOffline then leaves the queue
      // undelivered again, and the next full delivery ends the loop.
      if (offlineSet) break;
      setOffline();
      continue;
    }
    if (GaveUpSaid(Report())) break;
    if (waitForAll && !stopped()) continue;
    // With waitForAll the grace starts once stopped() is true, else at the first wait that falls
    // short. A stop at 60 s ends the loop near 65 s; queueing "offline" meanwhile does not extend
    // it.
    if (!graceFrom) graceFrom = Steady::now();
    if (Steady::now() - *graceFrom >= kStopGrace) break;
  }
  // Should the last delivery come in just after the loop, this keeps Close from ending the session
  // cleanly with "online" as the last status.
  if (!offlineSet) setOffline();
  const std::size_t waiting = publisher_->waiting();
  publisher_->Close();
  // Close has joined the thread, so this collects its last notes.
  Report();
  const std::uint64_t dropped = publisher_->dropped();
  std::string summary = "publish: " + std::to_string(seq_) + " rounds, " + std::to_string(dropped) +
                        " dropped from the full queue";
  if (!delivered)
    summary += ", " + std::to_string(waiting) + " not taken by the broker before the end";
  notes_.note(summary);
}

Message MqttRoundPublisher::StatusMessage() const {
  return {statusTopic_, StatusPayload(status_), qos_, true};
}

// Once: the broker cannot be used, said as a problem.
bool MqttRoundPublisher::GaveUpSaid() { return GaveUpSaid(publisher_->gaveUp()); }

bool MqttRoundPublisher::GaveUpSaid(const std::optional<std::string>& why) {
  if (gaveUpSaid_) return true;
  if (!why) return false;
  notes_.problem("publish: " + *why);
  gaveUpSaid_ = true;
  return true;
}

// The publisher's notes; a growing dropped count as a problem (now and
// then) and in the status message. Why the broker cannot be used, once it
// cannot.
std::optional<std::string> MqttRoundPublisher::Report() {
  Publisher::Look look = publisher_->TakeLook();
  for (const auto& note : look.notes) notes_.note(note);
  // Compared with the count last put in a status, not the last one noted. If 3 rounds are dropped
  // 0.4 s after a status, the counts still differ at the next call, so the status is tried again
  // until a second has passed.
  if (look.dropped != status_.dropped) {
    const auto now = Steady::now();
    if (now - dropNoted_ >= kDropNoteEvery) {
      notes_.problem("publish: queue full (" + std::to_string(queueRounds_) + " rounds or " +
                     std::to_string(queueBytes_) + " bytes): " + std::to_string(look.dropped) +
                     " oldest rounds dropped so far");
      dropNoted_ = now;
    }
    // Finish clears online before its loop; a status sent from here would then say "offline" too
    // early and replace an "online" still waiting.
    if (status_.online && now - statusSent_ >= kStatusRefresh) {
      status_.dropped = look.dropped;
      publisher_->SetStatus(StatusMessage());
      statusSent_ = now;
    }
  }
  return std::move(look.gaveUp);
}

}  // namespace

std::unique_ptr<RoundPublisher> StartRoundPublisher(const Settings& settings,
                                                    const ReaderFacts& reader, Notes notes) {
  return std::make_unique<MqttRoundPublisher>(settings, reader, std::move(notes));
}

bool Available() { return true; }

}  // namespace publish

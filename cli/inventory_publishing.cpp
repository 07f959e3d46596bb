// SPDX-License-Identifier: Apache-2.0
#include "cli/publish/inventory_publishing.h"

#include <unistd.h>

#include <climits>
#include <optional>

#include "cli/context.h"
#include "cli/publish/mosquitto_client.h"
#include "cli/publish/payloads.h"
#include "cli/publish/publish_settings.h"
#include "cli/publish/publisher.h"

namespace cli {

namespace {

using Steady = std::chrono::steady_clock;
constexpr auto kStopGrace = std::chrono::seconds(5);
constexpr auto kStatusRefresh = std::chrono::seconds(1);  // a changed dropped count, at most
constexpr auto kDropNoteEvery = std::chrono::seconds(10);

class MqttPublishing : public InventoryPublishing {
 public:
  MqttPublishing(const PublishSettings& s, std::string readerId, publish::ReaderStatus status)
      : readerId_(std::move(readerId)),
        qos_(s.qos),
        limits_{s.queueRounds, s.queueBytes},
        presence_(s.departAfter),
        status_(std::move(status)) {
    const std::string base = s.topicPrefix + "/" + readerId_;
    readsTopic_ = base + "/reads";
    eventsTopic_ = base + "/events";
    statusTopic_ = base + "/status";
    publish::SessionSettings session;
    session.host = s.host;
    session.port = s.port;
    session.clientId = s.clientId.empty() ? DefaultClientId(HostName(), readerId_) : s.clientId;
    session.user = s.user;
    session.password = s.password;
    session.tls = s.tls;
    session.caFile = s.caFile;
    session.certFile = s.certFile;
    session.keyFile = s.keyFile;
    session.will = {statusTopic_, publish::StatusPayload({}), qos_, true};
    clientId_ = session.clientId;
    publisher_ = std::make_unique<publish::Publisher>(
        std::make_unique<publish::MosquittoClient>(std::move(session)), limits_);
    publisher_->SetStatus(StatusMessage());
    statusSent_ = Steady::now();
  }

  const std::string& clientId() const { return clientId_; }

  int Round(const Context& c, std::chrono::system_clock::time_point at,
            const std::vector<reader::TagRecord>& records) override {
    const std::string time = IsoTime(at);
    const auto reads = publish::CountReads(records);
    std::vector<std::string> epcs;
    for (const auto& r : reads) epcs.push_back(r.read.epc);
    std::vector<publish::Message> messages;
    messages.push_back({readsTopic_, publish::ReadsPayload(readerId_, ++seq_, time, reads), qos_});
    for (const auto& event : presence_.Update(epcs, at))
      messages.push_back({eventsTopic_, publish::EventPayload(event, time), qos_});
    publisher_->PushRound(std::move(messages));
    Report(c);
    return GaveUp(c) ? kExitBrokerRefused : kExitOk;
  }

  void Finish(const Context& c, bool boundedWatch) override {
    if (GaveUp(c)) {
      publisher_->Close();
      return;
    }
    status_.online = false;
    status_.dropped = publisher_->dropped();
    publisher_->SetStatus(StatusMessage());
    std::optional<Steady::time_point> graceFrom;
    bool delivered = false;
    while (!(delivered = publisher_->WaitDelivered(std::chrono::milliseconds(100)))) {
      Report(c);
      if (GaveUp(c)) break;
      if (boundedWatch && !c.Stopped()) continue;
      if (!graceFrom) graceFrom = Steady::now();
      if (Steady::now() - *graceFrom >= kStopGrace) break;
    }
    const std::size_t waiting = publisher_->waiting();
    publisher_->Close();
    Report(c);
    const std::uint64_t dropped = publisher_->dropped();
    std::string summary = "publish: " + std::to_string(seq_) + " rounds, " +
                          std::to_string(dropped) + " dropped from the full queue";
    if (!delivered)
      summary += ", " + std::to_string(waiting) + " not taken by the broker before the end";
    c.Note(summary);
  }

 private:
  publish::Message StatusMessage() const {
    return {statusTopic_, publish::StatusPayload(status_), qos_, true};
  }

  // Once: the broker cannot be used, said on stderr.
  bool GaveUp(const Context& c) {
    if (gaveUpSaid_) return true;
    const auto why = publisher_->gaveUp();
    if (!why) return false;
    c.Error("publish", *why, kExitBrokerRefused);
    gaveUpSaid_ = true;
    return true;
  }

  static std::string HostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
  }

  // The publisher's notes on stderr; a growing dropped count on stderr
  // (now and then) and in the status message.
  void Report(const Context& c) {
    for (const auto& note : publisher_->TakeNotes()) c.Note(note);
    const std::uint64_t dropped = publisher_->dropped();
    if (dropped == status_.dropped) return;
    const auto now = Steady::now();
    if (now - dropNoted_ >= kDropNoteEvery) {
      c.err() << "uhfctl: publish: queue full (" << limits_.rounds << " rounds or " << limits_.bytes
              << " bytes): " << dropped << " oldest rounds dropped so far\n";
      dropNoted_ = now;
    }
    if (status_.online && now - statusSent_ >= kStatusRefresh) {
      status_.dropped = dropped;
      publisher_->SetStatus(StatusMessage());
      statusSent_ = now;
    }
  }

  const std::string readerId_;
  const int qos_;
  const publish::QueueLimits limits_;
  bool gaveUpSaid_ = false;
  std::string readsTopic_, eventsTopic_, statusTopic_, clientId_;
  publish::FieldPresence presence_;
  publish::ReaderStatus status_;
  std::uint64_t seq_ = 0;
  Steady::time_point statusSent_{}, dropNoted_{};
  std::unique_ptr<publish::Publisher> publisher_;
};

}  // namespace

std::variant<std::shared_ptr<const PublishSettings>, std::string> PreparePublishing(
    const CommandLine& line) {
  auto parsed = ParsePublishSettings(line);
  if (auto* error = std::get_if<std::string>(&parsed)) return *error;
  auto& settings = std::get<std::optional<PublishSettings>>(parsed);
  if (!settings) return std::shared_ptr<const PublishSettings>();
  return std::make_shared<const PublishSettings>(std::move(*settings));
}

std::unique_ptr<InventoryPublishing> StartPublishing(Context& c, const PublishSettings& settings,
                                                     int* exitCode) {
  // The status names the reader's version: from the identification just
  // made, or (with --address) from one now.
  auto identity = c.line.global.address ? c.session->Identify()
                                        : reader::IdentityFrom(c.session->LastExchange());
  if (!identity.ok()) {
    *exitCode = c.Fail("identify", identity.failure);
    return nullptr;
  }
  const unsigned address = c.session->Address() & 0xFFFF;
  const std::string readerId =
      settings.readerId.empty() ? DefaultReaderId(c.line.global.port, address) : settings.readerId;
  publish::ReaderStatus status;
  status.online = true;
  status.port = c.line.global.port;
  status.address = address;
  status.version = identity.value.version;
  auto publishing = std::make_unique<MqttPublishing>(settings, readerId, status);
  c.Note("publish: to " + settings.BrokerText() + "/" + readerId + " as " + publishing->clientId());
  return publishing;
}

}  // namespace cli

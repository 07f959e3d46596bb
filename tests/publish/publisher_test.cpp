// SPDX-License-Identifier: Apache-2.0
// The publisher's own rules with a broker client in memory: the order of
// messages, what a lost session hands over again, the bounded queue, the
// backoff; and the checks on --publish and its options.
#include <gtest/gtest.h>

#include <deque>
#include <mutex>

#include "cli/command_table.h"
#include "cli/publish/backoff.h"
#include "cli/publish/field_presence.h"
#include "cli/publish/publish_settings.h"
#include "cli/publish/publisher.h"

namespace {

using cli::publish::Backoff;
using cli::publish::BrokerClient;
using cli::publish::Message;
using cli::publish::OutgoingQueue;
using std::chrono::milliseconds;

Message M(std::string topic) { return {std::move(topic), "{}", 1, false}; }

// Hands every message over and reports it delivered only when told.
std::vector<std::string> HandOverAll(OutgoingQueue& q, int& nextId,
                                     std::vector<int>* ids = nullptr) {
  std::vector<std::string> topics;
  while (const Message* m = q.Next()) {
    topics.push_back(m->topic);
    if (ids) ids->push_back(nextId);
    q.Handed(nextId++);
  }
  return topics;
}

TEST(OutgoingQueue, TheStatusGoesAfterTheRoundsBeforeItAndALostSessionHandsOverWhatWasMissing) {
  OutgoingQueue q(10, 64);
  int id = 1;
  q.SetStatus(M("online"));
  q.PushRound({M("r1"), M("e1")});
  q.PushRound({M("r2")});
  q.SetStatus(M("offline"));  // supersedes "online", after r1 and r2
  q.PushRound({M("r3")});
  std::vector<int> ids;
  EXPECT_EQ(HandOverAll(q, id, &ids),
            (std::vector<std::string>{"r1", "e1", "r2", "offline", "r3"}));
  q.Delivered(ids[0]);  // r1, not e1
  q.Delivered(ids[3]);  // the status
  EXPECT_FALSE(q.AllDelivered());
  q.SessionLost();
  // What is missing, in order; the status again (the broker may have sent
  // the last will meanwhile).
  EXPECT_EQ(HandOverAll(q, id), (std::vector<std::string>{"e1", "r2", "offline", "r3"}));
  for (int i = id - 4; i < id; ++i) q.Delivered(i);
  EXPECT_TRUE(q.AllDelivered());
  q.Delivered(ids[1]);  // a stale id from the lost session changes nothing
  EXPECT_TRUE(q.AllDelivered());
}

TEST(OutgoingQueue, AFullQueueDropsTheOldestRoundNotOnItsWayAndCountsIt) {
  OutgoingQueue q(3, 2);
  int id = 1;
  for (const char* r : {"r1", "r2", "r3"}) q.PushRound({M(r)});
  EXPECT_EQ(HandOverAll(q, id), (std::vector<std::string>{"r1", "r2"}));  // the window is 2
  EXPECT_TRUE(q.PushRound({M("r4")}));  // r3 goes: r1 and r2 are with the broker
  EXPECT_EQ(q.dropped(), 1u);
  q.SessionLost();  // now nothing is on its way: the oldest, r1, goes next
  EXPECT_TRUE(q.PushRound({M("r5")}));
  EXPECT_EQ(HandOverAll(q, id), (std::vector<std::string>{"r2", "r4"}));
  EXPECT_EQ(q.dropped(), 2u);
  EXPECT_EQ(q.rounds(), 3u);
}

TEST(Backoff, OneSecondDoublingToThirtyAndBackAfterASession) {
  Backoff b;
  std::vector<long long> waits;
  for (int i = 0; i < 7; ++i) waits.push_back(b.Next().count());
  EXPECT_EQ(waits, (std::vector<long long>{1000, 2000, 4000, 8000, 16000, 30000, 30000}));
  b.Reset();
  EXPECT_EQ(b.Next().count(), 1000);
}

TEST(FieldPresence, ArrivesOnceAndDepartsAfterTheQuietTime) {
  using Clock = cli::publish::FieldPresence::Clock;
  cli::publish::FieldPresence field(milliseconds(300));
  const Clock::time_point t0{};
  auto e = field.Update({"A", "B"}, t0);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].epc, "A");
  EXPECT_TRUE(field.Update({"A", "B"}, t0 + milliseconds(100)).empty());
  EXPECT_TRUE(field.Update({"A"}, t0 + milliseconds(399)).empty());  // B quiet 299 ms
  e = field.Update({"A"}, t0 + milliseconds(400));
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].kind, cli::publish::PresenceEvent::Kind::Depart);
  EXPECT_EQ(e[0].epc, "B");
  e = field.Update({"B"}, t0 + milliseconds(500));  // back again: a new arrival
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].kind, cli::publish::PresenceEvent::Kind::Arrive);
}

// A broker that refuses the first sessions, then takes everything.
class ScriptedBroker : public BrokerClient {
 public:
  int refusals = 2;
  std::mutex mutex;
  std::vector<std::string> published;
  int connects = 0;
  bool Connect(std::string* why) override {
    std::lock_guard lock(mutex);
    ++connects;
    if (refusals-- > 0) {
      *why = "refused";
      return false;
    }
    return true;
  }
  bool Publish(const Message& m, int* id) override {
    std::lock_guard lock(mutex);
    published.push_back(m.topic);
    *id = next_++;
    pending_.push_back(*id);
    return true;
  }
  bool Service(int, std::vector<int>* delivered, std::string*) override {
    std::this_thread::sleep_for(milliseconds(1));
    std::lock_guard lock(mutex);
    delivered->insert(delivered->end(), pending_.begin(), pending_.end());
    pending_.clear();
    return true;
  }
  void Disconnect(bool clean) override { cleanEnd = clean; }
  void Wake() override {}
  bool cleanEnd = false;

 private:
  int next_ = 1;
  std::vector<int> pending_;
};

TEST(Publisher, KeepsRoundsWhileTheBrokerRefusesThenDeliversAllAndEndsCleanly) {
  auto broker = std::make_unique<ScriptedBroker>();
  ScriptedBroker* b = broker.get();
  cli::publish::Publisher p(std::move(broker), 100, Backoff(milliseconds(10), milliseconds(40)));
  p.SetStatus(M("status"));
  for (const char* r : {"r1", "r2", "r3"}) p.PushRound({M(r)});
  ASSERT_TRUE(p.WaitDelivered(std::chrono::seconds(30)));
  p.Close();
  EXPECT_EQ(b->connects, 3);
  EXPECT_EQ(b->published, (std::vector<std::string>{"status", "r1", "r2", "r3"}));
  EXPECT_TRUE(b->cleanEnd);
  const auto notes = p.TakeNotes();
  ASSERT_EQ(notes.size(), 2u);  // the failure once, then the connect
  EXPECT_NE(notes[0].find("refused"), std::string::npos);
}

struct SettingsCase {
  std::vector<std::string> args;
  std::string error;  // empty: accepted
};

TEST(PublishSettings, TheUrlAndOptionsAreCheckedBeforeAnythingIsSent) {
  const std::vector<SettingsCase> cases = {
      {{"--publish", "mqtt://broker/site"}, ""},
      {{"--publish", "mqtts://[::1]:8884/a/b/"}, ""},
      {{"--publish", "mqtt://u:pw@broker/site"}, "password in the URL is refused"},
      {{"--publish", "http://broker/site"}, "expected mqtt://"},
      {{"--publish", "mqtt://broker"}, "needs a topic prefix"},
      {{"--publish", "mqtt://broker:0/site"}, "1 to 65535"},
      {{"--publish", "mqtt://broker/site/#"}, "'+', '#'"},
      {{"--publish", "mqtt://broker/s", "--reader-id", "a/b"}, "--reader-id holds"},
      {{"--publish", "mqtt://broker/s", "--qos", "3"}, "--qos must be"},
      {{"--publish", "mqtt://broker/s", "--queue", "0"}, "--queue must be"},
      {{"--publish", "mqtt://broker/s", "--ca-file", "/etc/passwd"}, "mqtts://"},
      {{"--publish", "mqtts://broker/s", "--cert", "/etc/passwd"}, "go together"},
      {{"--publish", "mqtt://broker/s", "--mqtt-password-file", "/etc/passwd"}, "chmod 600"},
      {{"--qos", "1"}, "goes with --publish"},
  };
  ::unsetenv("UHFCTL_MQTT_PASSWORD");
  for (const auto& c : cases) {
    std::vector<std::string> args = {"inventory"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : ""));
    // The whole command line is checked (settings included) before anything
    // is opened: a bad setting is its usage error.
    const auto parsed = cli::ParseCommandLine(args, cli::Environment{});
    if (c.error.empty()) {
      ASSERT_TRUE(std::holds_alternative<cli::ParsedLine>(parsed)) << std::get<std::string>(parsed);
      const auto settings = cli::ParsePublishSettings(std::get<cli::ParsedLine>(parsed).line);
      EXPECT_TRUE(std::holds_alternative<std::optional<cli::PublishSettings>>(settings));
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
      EXPECT_NE(std::get<std::string>(parsed).find(c.error), std::string::npos)
          << std::get<std::string>(parsed);
    }
  }
  EXPECT_EQ(cli::DefaultReaderId("/dev/ttyUSB0", 1), "ttyUSB0-1");
  EXPECT_EQ(cli::DefaultReaderId("sim:door one", 2), "sim_door_one-2");
}

}  // namespace

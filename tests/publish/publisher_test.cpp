// SPDX-License-Identifier: Apache-2.0
// The publisher's own rules with a broker client in memory: the order of
// messages, what a lost session hands over again, the bounded queue, the
// backoff; and the checks on --publish and its options.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "cli/command_table.h"
#include "cli/publish_options.h"
#include "publish/backoff.h"
#include "publish/field_presence.h"
#include "publish/publisher.h"

namespace {

using publish::Backoff;
using publish::BrokerClient;
using publish::Message;
using publish::Opened;
using publish::OutgoingQueue;
using publish::QueueLimits;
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
  OutgoingQueue q(QueueLimits{10}, 64);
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
  OutgoingQueue q(QueueLimits{3}, 2);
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

TEST(OutgoingQueue, BytesAreBoundedTooAndALargeRoundDropsAsManyOldOnesAsItNeeds) {
  const std::size_t upkeep = OutgoingQueue::kMessageUpkeep;
  const auto sized = [](std::string topic, std::size_t payload) {
    return Message{std::move(topic), std::string(payload, 'x'), 1, false};
  };
  // Room for 1000 payload bytes and two messages' upkeep (topics of 2 bytes).
  OutgoingQueue q(QueueLimits{1000, 1000 + 2 * (2 + upkeep)}, 64);
  EXPECT_FALSE(q.PushRound({sized("r1", 400)}));
  EXPECT_FALSE(q.PushRound({sized("r2", 600)}));
  EXPECT_EQ(q.bytes(), 1000 + 2 * (2 + upkeep));
  EXPECT_TRUE(q.PushRound({sized("r3", 700)}));  // r1 and r2 both go for it
  EXPECT_EQ(q.dropped(), 2u);
  EXPECT_EQ(q.rounds(), 1u);
  EXPECT_TRUE(q.PushRound({sized("r4", 5000)}));  // larger than the limit: kept alone
  EXPECT_EQ(q.rounds(), 1u);
  int id = 1;
  std::vector<int> ids;
  EXPECT_EQ(HandOverAll(q, id, &ids), (std::vector<std::string>{"r4"}));
  q.Delivered(ids[0]);
  EXPECT_EQ(q.bytes(), 0u);
  EXPECT_EQ(q.dropped(), 3u);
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
  using Clock = publish::FieldPresence::Clock;
  publish::FieldPresence field(milliseconds(300));
  const Clock::time_point t0{};
  auto e = field.Update({"A", "B"}, t0);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].epc, "A");
  EXPECT_TRUE(field.Update({"A", "B"}, t0 + milliseconds(100)).empty());
  EXPECT_TRUE(field.Update({"A"}, t0 + milliseconds(399)).empty());  // B quiet 299 ms
  e = field.Update({"A"}, t0 + milliseconds(400));
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].kind, publish::PresenceEvent::Kind::Depart);
  EXPECT_EQ(e[0].epc, "B");
  e = field.Update({"B"}, t0 + milliseconds(500));  // back again: a new arrival
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].kind, publish::PresenceEvent::Kind::Arrive);
}

// A broker that refuses the first sessions, then takes everything.
class ScriptedBroker : public BrokerClient {
 public:
  int refusals = 2;
  std::mutex mutex;
  std::vector<std::string> published;
  int connects = 0;
  bool never = false;  // refuses for good instead
  Opened Connect(std::string* why) override {
    std::lock_guard lock(mutex);
    ++connects;
    if (never) {
      *why = "the broker refuses the user name or password";
      return Opened::Never;
    }
    if (refusals-- > 0) {
      *why = "refused";
      return Opened::NotNow;
    }
    return Opened::Yes;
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
  void Abandon() override {}
  bool cleanEnd = false;

 private:
  int next_ = 1;
  std::vector<int> pending_;
};

TEST(Publisher, KeepsRoundsWhileTheBrokerRefusesThenDeliversAllAndEndsCleanly) {
  auto broker = std::make_unique<ScriptedBroker>();
  ScriptedBroker* b = broker.get();
  publish::Publisher p(std::move(broker), QueueLimits{100},
                       Backoff(milliseconds(10), milliseconds(40)));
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

TEST(Publisher, GivesUpOnABrokerThatRefusesForGood) {
  auto broker = std::make_unique<ScriptedBroker>();
  ScriptedBroker* b = broker.get();
  b->never = true;
  publish::Publisher p(std::move(broker), QueueLimits{100},
                       Backoff(milliseconds(10), milliseconds(40)));
  p.PushRound({M("r1")});
  EXPECT_FALSE(p.WaitDelivered(std::chrono::seconds(30)));  // returns on giving up
  ASSERT_TRUE(p.gaveUp());
  EXPECT_EQ(*p.gaveUp(), "the broker refuses the user name or password");
  p.Close();
  EXPECT_EQ(b->connects, 1);  // not tried again
}

// A connect held up until abandoned, as by a host that drops connects silently.
class SilentBroker : public BrokerClient {
 public:
  Opened Connect(std::string* why) override {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return abandoned_; });
    *why = "stopped";
    return Opened::NotNow;
  }
  bool Publish(const Message&, int*) override { return false; }
  bool Service(int, std::vector<int>*, std::string*) override { return false; }
  void Disconnect(bool) override {}
  void Wake() override {}
  void Abandon() override {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    changed_.notify_all();
  }
  void WaitEntered() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return entered_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false, abandoned_ = false;
};

TEST(Publisher, CloseAbandonsAConnectInProgress) {
  auto broker = std::make_unique<SilentBroker>();
  SilentBroker* b = broker.get();
  publish::Publisher p(std::move(broker), QueueLimits{100});
  p.PushRound({M("r1")});
  b->WaitEntered();
  p.Close();                           // without the abandon this waits for ever
  EXPECT_TRUE(p.TakeNotes().empty());  // a stop is no failure to report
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
      // What no broker takes would be retried for ever: refused here.
      {{"--publish", "mqtt://broker/s\xff"}, "prefix is not valid UTF-8"},
      {{"--publish", "mqtt://broker/s\xc0\xaf"}, "prefix is not valid UTF-8"},      // overlong '/'
      {{"--publish", "mqtt://broker/s\xed\xa0\x80"}, "prefix is not valid UTF-8"},  // U+D800
      {{"--publish", "mqtt://broker/s\xc2\x85"}, "prefix holds a control character"},
      {{"--publish", "mqtt://broker/h\xc3\xa4lle"}, ""},
      {{"--publish", "mqtt://broker/$SYS/site"}, "starts with '$'"},
      {{"--publish", "mqtt://broker/" + std::string(70000, 'a')}, "prefix is longer than 65399"},
      {{"--publish", "mqtt://broker/" + std::string(65399, 'a')}, ""},
      {{"--publish", "mqtt://broker/s", "--reader-id", "door\xe2\x82"}, "--reader-id is not valid"},
      {{"--publish", "mqtt://broker/s", "--client-id", "id\xfe"}, "--client-id is not valid"},
      {{"--publish", "mqtt://broker/s", "--client-id", std::string(65536, 'c')},
       "longer than 65535"},
      {{"--publish", "mqtt://broker/s", "--mqtt-user", "u\x01"}, "user name holds a control"},
      {{"--publish", "mqtt://broker/s", "--queue-bytes", "99999"}, "--queue-bytes must be"},
      {{"--publish", "mqtt://broker/s", "--queue-bytes", "1000000"}, ""},
  };
  ::unsetenv("UHFCTL_MQTT_PASSWORD");
  for (const auto& c : cases) {
    std::vector<std::string> args = {"inventory"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1].substr(0, 40) : "") + " " +
                 (c.args.size() > 3 ? c.args[3].substr(0, 40) : ""));
    // The whole command line is checked (settings included) before anything
    // is opened: a bad setting is its usage error.
    const auto parsed = cli::ParseCommandLine(args, cli::Environment{});
    if (c.error.empty()) {
      // The settings are part of the line: taken whole, or refused with it.
      EXPECT_TRUE(std::holds_alternative<cli::ParsedLine>(parsed)) << std::get<std::string>(parsed);
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
      EXPECT_NE(std::get<std::string>(parsed).find(c.error), std::string::npos)
          << std::get<std::string>(parsed);
    }
  }
  EXPECT_EQ(publish::DefaultReaderId("/dev/ttyUSB0", 1), "ttyUSB0-1");
  EXPECT_EQ(publish::DefaultReaderId("sim:door one", 2), "sim_door_one-2");
  EXPECT_EQ(publish::DefaultClientId("gate-pc", "door1"), "uhfctl-gate-pc-door1");
  EXPECT_EQ(publish::DefaultClientId("a b/c", "door1"), "uhfctl-a_b_c-door1");
}

}  // namespace

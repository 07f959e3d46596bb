// SPDX-License-Identifier: Apache-2.0
// publish/ on its own, without uhfctl: rounds handed to a round publisher
// reach a real broker, the status names the reader as it was handed in, a
// round's repeated EPCs are counted once, and the notes come through the
// callbacks.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "common/mqtt_broker.h"
#include "publish/round_publisher.h"

namespace {

using Json = nlohmann::json;

// The extra byte goes last because a record's final byte is read as its extra and the rest as its
// EPC: E2 00 AB with 0x11 reads as EPC E200AB, extra 11.
reader::TagRecord Record(std::vector<std::uint8_t> epc, std::uint8_t extra) {
  epc.push_back(extra);
  return {std::move(epc)};
}

TEST(RoundPublisher, PublishesRoundsAndTheReaderAsHandedIn) {
  mqtt_test::TestBroker broker;
  ASSERT_TRUE(broker.Start());
  mqtt_test::Subscriber subscriber(broker.port(), "hall/#");
  // Subscribing has to be complete before the publisher starts, as a message sent earlier would
  // reach this subscriber only if the broker retained it.
  ASSERT_TRUE(subscriber.WaitSubscribed());

  publish::Settings settings;
  settings.host = "127.0.0.1";
  settings.port = broker.port();
  settings.topicPrefix = "hall";
  settings.clientId = "round-publisher-test";
  // The callbacks hold references to these lists, so they are declared before the publisher and
  // outlive it.
  std::vector<std::string> notes, problems;
  publish::Notes callbacks;
  callbacks.note = [&](std::string_view t) { notes.emplace_back(t); };
  callbacks.problem = [&](std::string_view t) { problems.emplace_back(t); };
  // No reader id given: it is made of the port and address handed in.
  auto publisher =
      publish::StartRoundPublisher(settings, {"/dev/ttyUSB3", 7, "V2.31"}, std::move(callbacks));
  ASSERT_NE(publisher, nullptr);
  ASSERT_FALSE(notes.empty());
  // The directory part of the port is dropped and the address joined on: /dev/ttyUSB3 and 7 give
  // ttyUSB3-7, the name in every topic below.
  EXPECT_EQ(notes.front(), "publish: to mqtt://127.0.0.1:" + std::to_string(broker.port()) +
                               "/hall/ttyUSB3-7 as round-publisher-test");

  // A fixed time lets the whole JSON be compared: this many seconds after the epoch is
  // 2023-11-14T22:13:20Z.
  const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
  const reader::Round round(at, 7,
                            {Record({0xE2, 0x00, 0xAB}, 0x11), Record({0x30, 0x14}, 0x22),
                             Record({0xE2, 0x00, 0xAB}, 0x33)});
  EXPECT_TRUE(publisher->Take(round));
  const std::string topic = "hall/ttyUSB3-7";
  // An empty state accepts the first message on the topic without parsing its payload; otherwise
  // the payload's "state" must match too.
  const auto seen = [&](const std::string& level, const std::string& state) {
    return subscriber.WaitFor([&](const auto& messages) {
      for (const auto& m : messages)
        if (m.topic == topic + level && (state.empty() || Json::parse(m.payload)["state"] == state))
          return true;
      return false;
    });
  };
  // Only the newest status waits in the queue: "online" is seen before
  // Finish replaces it.
  ASSERT_TRUE(seen("/reads", ""));
  ASSERT_TRUE(seen("/status", "online"));
  publisher->Finish(true, [] { return false; });
  // Waiting for "offline" before the messages are sorted ensures that both states are in the
  // status list.
  ASSERT_TRUE(seen("/status", "offline"));
  std::vector<Json> reads, events, status;
  for (const auto& m : subscriber.Messages()) {
    if (m.topic == topic + "/reads") reads.push_back(Json::parse(m.payload));
    if (m.topic == topic + "/events") events.push_back(Json::parse(m.payload));
    if (m.topic == topic + "/status") status.push_back(Json::parse(m.payload));
  }
  ASSERT_EQ(reads.size(), 1u);
  // Three records become two rows in order of first sighting. E200AB came with 0x11 and then 0x33,
  // so its count is 2 and the later extra byte stands.
  EXPECT_EQ(reads[0],
            Json::parse(R"({"reader":"ttyUSB3-7","seq":1,"time":"2023-11-14T22:13:20.000Z",
      "reads":[{"epc":"E200AB","extra":"33","count":2},{"epc":"3014","extra":"22","count":1}]})"));
  // One arrival per distinct EPC, not per record: the second E200AB adds no event.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["event"], "arrive");
  EXPECT_EQ(events[0]["epc"], "E200AB");
  EXPECT_EQ(events[1]["epc"], "3014");
  ASSERT_GE(status.size(), 2u);
  EXPECT_EQ(status.front(), Json::parse(R"({"state":"online","port":"/dev/ttyUSB3","address":7,
      "version":"V2.31","dropped":0})"));
  EXPECT_EQ(notes.back(), "publish: 1 rounds, 0 dropped from the full queue");
  EXPECT_TRUE(problems.empty());
}

TEST(RoundPublisher, ABrokerThatRefusesForGoodEndsTheRoundsWithTheReason) {
  mqtt_test::BrokerOptions options;
  options.user = "gate";
  options.password = "right";
  mqtt_test::TestBroker broker(options);
  ASSERT_TRUE(broker.Start());
  publish::Settings settings;
  settings.host = "127.0.0.1";
  settings.port = broker.port();
  settings.topicPrefix = "hall";
  settings.readerId = "door1";
  settings.user = "gate";
  settings.password = "wrong";
  std::vector<std::string> problems;
  publish::Notes callbacks;
  callbacks.note = [](std::string_view) {};
  callbacks.problem = [&](std::string_view t) { problems.emplace_back(t); };
  auto publisher = publish::StartRoundPublisher(settings, {"sim", 1, "V1"}, std::move(callbacks));
  // The start succeeds despite the wrong password; the refusal shows later, when Take returns
  // false.
  ASSERT_NE(publisher, nullptr);
  const reader::Round round(std::chrono::system_clock::now(), 1, {});
  // The deadline makes a publisher that never gives up fail the test instead of hanging it, and
  // the steady clock keeps it independent of changes to the system time.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool taken = true;
  while (taken && std::chrono::steady_clock::now() < until) {
    taken = publisher->Take(round);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(taken);
  ASSERT_EQ(problems.size(), 1u);  // said once
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix
  // and leaves the broker's reason open.
  EXPECT_EQ(problems[0].rfind("publish: the broker refuses", 0), 0u) << problems[0];
  publisher->Finish(false, [] { return true; });
}

}  // namespace

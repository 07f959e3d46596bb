// SPDX-License-Identifier: Apache-2.0
// uhfctl inventory --publish through a local broker (mosquitto on a
// loopback port) to a subscriber, at QoS 1, against the unpaced in-process
// virtual reader with 3 tags:
// - rounds and reads per second as the subscriber receives them, rounds
//   back to back (target: at least 5,000 rounds/s);
// - latency from the reader writing a round's last reply byte to the
//   subscriber receiving that round, rounds 5 ms apart so each is measured
//   alone (target: median under 2 ms).
//   mqtt_publish [rounds] [latency-rounds]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "bench/percentile.h"
#include "cli/run.h"
#include "sim/virtual_reader.h"
#include "tests/common/mqtt_broker.h"

namespace {

using Clock = std::chrono::steady_clock;

int RunUhfctl(const std::string& url, int rounds, int intervalMs, std::string* err) {
  std::istringstream in;
  std::ostringstream out, errors;
  cli::Environment env;
  env.in = &in;
  env.out = &out;
  env.err = &errors;
  const int rc = cli::Run({"--port", "sim:bench", "--address", "1", "--quiet", "inventory",
                           "--rounds", std::to_string(rounds), "--interval",
                           std::to_string(intervalMs), "--publish", url, "--reader-id", "bench"},
                          env);
  *err = errors.str();
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int latencyRounds = argc > 2 ? std::atoi(argv[2]) : 1000;
  constexpr int kTags = 3;
  sim::Options options;
  options.paced = false;
  options.tagCount = kTags;
  sim::VirtualReader reader(options);
  if (!reader.StartInProcess("sim:bench")) return 1;
  mqtt_test::TestBroker broker;
  if (!broker.Start()) {
    std::fprintf(stderr, "mosquitto did not start\n");
    return 1;
  }
  const std::string url = "mqtt://127.0.0.1:" + std::to_string(broker.port()) + "/bench";
  const std::string topic = "bench/bench/reads";

  // Latency: each round alone; the reader's replies are the identification
  // and then one per round, so round seq was reply seq + 1.
  std::mutex mutex;
  std::vector<double> latencyMs;
  std::atomic<bool> measuring{true};
  {
    mqtt_test::Subscriber sub(
        broker.port(), topic, {.onMessage = [&](const mqtt_test::Received& m) {
          const auto now = Clock::now();
          if (!measuring) return;
          const auto seq = nlohmann::json::parse(m.payload)["seq"].get<long long>();
          if (reader.RepliesSent() != static_cast<std::uint64_t>(seq) + 1)
            return;  // the next round already answered: not alone
          std::lock_guard lock(mutex);
          latencyMs.push_back(
              std::chrono::duration<double, std::milli>(now - reader.LastReplyEnd()).count());
        }});
    if (!sub.WaitSubscribed()) return 1;
    std::string err;
    if (RunUhfctl(url, latencyRounds, 5, &err) != 0) {
      std::fprintf(stderr, "uhfctl failed: %s", err.c_str());
      return 1;
    }
    sub.WaitFor([&](const std::vector<mqtt_test::Received>& m) {
      return static_cast<int>(m.size()) >= latencyRounds;
    });
    measuring = false;
  }

  // Throughput: rounds back to back until the subscriber has them all.
  mqtt_test::Subscriber sub(broker.port(), topic);
  if (!sub.WaitSubscribed()) return 1;
  const auto start = Clock::now();
  std::string err;
  if (RunUhfctl(url, rounds, 0, &err) != 0) {
    std::fprintf(stderr, "uhfctl failed: %s", err.c_str());
    return 1;
  }
  const bool all = sub.WaitFor(
      [&](const std::vector<mqtt_test::Received>& m) {
        return static_cast<int>(m.size()) >= rounds;
      },
      std::chrono::seconds(120));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const auto received = sub.Messages().size();

  std::lock_guard lock(mutex);
  std::printf(
      "uhfctl inventory --publish, QoS 1, local mosquitto, in-process unpaced reader, %d tags:\n",
      kTags);
  std::printf(
      "  %zu of %d rounds received%s in %.2f s: %.0f rounds/s, %.0f reads/s"
      "  (target: at least 5,000 rounds/s)\n",
      received, rounds, all ? "" : " (NOT ALL)", seconds, received / seconds,
      received * kTags / seconds);
  std::printf(
      "  reply end to subscriber: median %.3f ms  p90 %.3f ms  p99 %.3f ms  (%zu of %d rounds "
      "alone; target: median under 2 ms)\n",
      Percentile(latencyMs, 0.5), Percentile(latencyMs, 0.9), Percentile(latencyMs, 0.99),
      latencyMs.size(), latencyRounds);
  return all ? 0 : 1;
}

// SPDX-License-Identifier: Apache-2.0
// inventory --publish against a real broker (mosquitto on a loopback port)
// and a subscriber: what arrives, in which order, and what survives an
// outage, a killed publisher and a full queue.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "cli/cli_fixture.h"
#include "common/mqtt_broker.h"
#include "common/silent_port.h"
#include "wire/iso_time.h"

namespace {

using mqtt_test::BrokerOptions;
using mqtt_test::Received;
using mqtt_test::Subscriber;
using mqtt_test::SubscriberOptions;
using mqtt_test::TestBroker;
using Json = nlohmann::json;
using Messages = std::vector<Received>;

constexpr const char* kReader = "door1";
const std::string kTopic = std::string("site/") + kReader;

std::vector<Json> On(const Messages& messages, const std::string& topic) {
  std::vector<Json> found;
  for (const auto& m : messages)
    if (m.topic == topic) found.push_back(Json::parse(m.payload));
  return found;
}

std::set<long long> Seqs(const Messages& messages) {
  std::set<long long> seqs;
  for (const auto& j : On(messages, kTopic + "/reads")) seqs.insert(j["seq"].get<long long>());
  return seqs;
}

bool LastStatusIs(const Messages& messages, const std::string& state) {
  const auto status = On(messages, kTopic + "/status");
  return !status.empty() && status.back()["state"] == state;
}

std::string HostName() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

class PublishTest : public ::testing::Test {
 protected:
  sim::VirtualReader reader{[] {
    sim::Options o;
    o.paced = false;
    return o;
  }()};
  std::atomic<bool> stop{false};

  std::future<CliResult> watch;  // a watch running in the background

  void SetUp() override { ASSERT_TRUE(reader.StartInProcess("sim:publish")); }
  // A test that failed half-way still ends its watch.
  void TearDown() override {
    stop = true;
    if (watch.valid()) watch.get();
  }

  static std::string Url(const TestBroker& broker, const char* scheme = "mqtt") {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(broker.port()) + "/site";
  }

  // uhfctl --port sim:publish --address 1 inventory --publish URL --reader-id door1 args...
  std::vector<std::string> Args(const std::string& url, std::vector<std::string> more) {
    std::vector<std::string> args = {"--port",    "sim:publish", "--address",   "1",    "inventory",
                                     "--publish", url,           "--reader-id", kReader};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  void Watch(std::vector<std::string> args) {
    watch = std::async(std::launch::async, [this, args] { return RunCli(args, "", &stop); });
  }
  CliResult End() {
    stop = true;
    return watch.get();
  }
  // Runs to its end; a run still going after the limit is stopped (and
  // the test fails): "bounded, not hung".
  CliResult RunBounded(std::vector<std::string> args, std::chrono::seconds limit) {
    stop = false;
    Watch(std::move(args));
    const bool ended = watch.wait_for(limit) == std::future_status::ready;
    EXPECT_TRUE(ended) << "still running after " << limit.count() << " s";
    return End();
  }
};

TEST_F(PublishTest, EveryRoundArrivesOnceInOrderAndTheStatusGoesOnlineThenOffline) {
  TestBroker broker;
  ASSERT_TRUE(broker.Start());
  Subscriber sub(broker.port(), "site/#");
  ASSERT_TRUE(sub.WaitSubscribed());

  const auto r = RunCli(Args(Url(broker), {"--rounds", "50", "--interval", "0"}));
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "");  // the reads went to the broker
  // The client id names the host: the same reader id on two hosts is two clients.
  EXPECT_NE(r.err.find(" as uhfctl-" + HostName() + "-door1\n"), std::string::npos) << r.err;
  ASSERT_TRUE(sub.WaitFor([](const Messages& m) { return LastStatusIs(m, "offline"); })) << r.err;

  const auto messages = sub.Messages();
  const auto reads = On(messages, kTopic + "/reads");
  ASSERT_EQ(reads.size(), 50u);
  for (std::size_t i = 0; i < reads.size(); ++i) {
    EXPECT_EQ(reads[i]["seq"], i + 1);
    EXPECT_EQ(reads[i]["reader"], kReader);
    ASSERT_EQ(reads[i]["reads"].size(), 3u);
    EXPECT_EQ(reads[i]["reads"][0]["count"], 1);
    EXPECT_EQ(reads[i]["reads"][0]["epc"].get<std::string>().size(), 24u);
    EXPECT_EQ(reads[i]["time"].get<std::string>().back(), 'Z');
  }
  const auto status = On(messages, kTopic + "/status");
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(status[0], Json::parse(R"({"state":"online","port":"sim:publish","address":1,)"
                                   R"("version":"V1.02","dropped":0})"));
  EXPECT_EQ(status[1], Json::parse(R"({"state":"offline"})"));
  EXPECT_EQ(On(messages, kTopic + "/events").size(), 3u);  // the three tags arrived

  // Retained: a subscriber that comes later still learns the reader is offline.
  Subscriber later(broker.port(), kTopic + "/status");
  ASSERT_TRUE(later.WaitFor([](const Messages& m) { return LastStatusIs(m, "offline"); }));
  EXPECT_TRUE(later.Messages().back().retained);
}

TEST_F(PublishTest, TagsArriveAndDepartAsTheyLeaveTheField) {
  TestBroker broker;
  ASSERT_TRUE(broker.Start());
  Subscriber sub(broker.port(), kTopic + "/events");
  ASSERT_TRUE(sub.WaitSubscribed());
  Watch(Args(Url(broker), {"--watch", "--interval", "20", "--depart-after", "1500"}));
  const auto events = [](const Messages& m, const char* kind) {
    std::vector<std::string> epcs;
    for (const auto& j : On(m, kTopic + "/events"))
      if (j["event"] == kind) epcs.push_back(j["epc"]);
    return epcs;
  };
  ASSERT_TRUE(sub.WaitFor([&](const Messages& m) { return events(m, "arrive").size() == 3; }));
  reader.SetTagCount(1);  // two tags leave the field
  ASSERT_TRUE(sub.WaitFor([&](const Messages& m) { return events(m, "depart").size() == 2; }));
  const auto r = End();
  EXPECT_EQ(r.rc, 0) << r.err;
  const auto arrived = events(sub.Messages(), "arrive");
  const auto departed = events(sub.Messages(), "depart");
  EXPECT_EQ(arrived.size(), 3u);  // the one that stayed did not arrive again
  ASSERT_EQ(departed.size(), 2u);
  EXPECT_EQ(std::set<std::string>(departed.begin(), departed.end()),
            std::set<std::string>(arrived.begin() + 1, arrived.end()));
}

TEST_F(PublishTest, APasswordIsTakenFromTheEnvironmentOrAPrivateFileNeverFromTheUrl) {
  TestBroker broker({.user = "door", .password = "s3cret"});
  ASSERT_TRUE(broker.Start());
  Subscriber sub(broker.port(), "site/#", {.user = "door", .password = "s3cret"});
  ASSERT_TRUE(sub.WaitSubscribed());

  // In the URL: refused before the port is opened or the broker reached.
  const std::string inUrl =
      "mqtt://door:s3cret@127.0.0.1:" + std::to_string(broker.port()) + "/site";
  auto r = RunCli(Args(inUrl, {"--rounds", "1"}));
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(r.err.find("password in the URL is refused"), std::string::npos) << r.err;
  EXPECT_TRUE(reader.ReceivedFrames().empty());

  // A file others may read: refused too.
  const std::string file = broker.File("password");
  std::ofstream(file) << "s3cret\n";
  ::chmod(file.c_str(), 0644);
  r = RunCli(
      Args(Url(broker), {"--rounds", "1", "--mqtt-user", "door", "--mqtt-password-file", file}));
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(r.err.find("chmod 600"), std::string::npos) << r.err;
  EXPECT_TRUE(reader.ReceivedFrames().empty());

  ::chmod(file.c_str(), 0600);
  r = RunCli(
      Args(Url(broker), {"--rounds", "2", "--mqtt-user", "door", "--mqtt-password-file", file}));
  EXPECT_EQ(r.rc, 0) << r.err;
  ::setenv("UHFCTL_MQTT_PASSWORD", "s3cret", 1);
  r = RunCli(Args(Url(broker), {"--rounds", "2", "--mqtt-user", "door"}));
  EXPECT_EQ(r.rc, 0) << r.err;
  // As systemd hands it over (LoadCredential=mqtt-password:...), before the environment.
  ::setenv("UHFCTL_MQTT_PASSWORD", "wrong", 1);
  ::setenv("CREDENTIALS_DIRECTORY", broker.dir().c_str(), 1);
  std::ofstream(broker.File("mqtt-password")) << "s3cret\n";
  ::chmod(broker.File("mqtt-password").c_str(), 0400);
  r = RunCli(Args(Url(broker), {"--rounds", "2", "--mqtt-user", "door"}));
  ::unsetenv("CREDENTIALS_DIRECTORY");
  ::unsetenv("UHFCTL_MQTT_PASSWORD");
  EXPECT_EQ(r.rc, 0) << r.err;
  ASSERT_TRUE(sub.WaitFor([](const Messages& m) {
    return Seqs(m).size() == 2 && On(m, kTopic + "/reads").size() == 6;
  }));
}

TEST_F(PublishTest, ABrokerThatRefusesTheCredentialsEndsTheRoundsWithStatus7) {
  TestBroker broker({.user = "door", .password = "s3cret"});
  ASSERT_TRUE(broker.Start());
  ::setenv("UHFCTL_MQTT_PASSWORD", "wrong", 1);
  auto r = RunBounded(Args(Url(broker), {"--rounds", "5", "--mqtt-user", "door"}),
                      std::chrono::seconds(30));
  ::unsetenv("UHFCTL_MQTT_PASSWORD");
  EXPECT_EQ(r.rc, 7) << r.err;
  // Mosquitto does not tell a wrong password from a user it does not let in.
  EXPECT_NE(r.err.find("uhfctl: publish: the broker refuses user door (a wrong password, or "
                       "one it does not let in)\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("trying again"), std::string::npos) << r.err;

  r = RunBounded(Args(Url(broker), {"--watch"}), std::chrono::seconds(30));
  EXPECT_EQ(r.rc, 7) << r.err;
  EXPECT_NE(r.err.find("the broker takes no client without a user name"), std::string::npos)
      << r.err;
}

TEST_F(PublishTest, ABrokerCertificateForAnotherHostOrFromAnUnknownCaIsNamedAndFatal) {
  TestBroker other({.tls = true, .serverName = "broker.other"});
  ASSERT_TRUE(other.Start());
  const std::vector<std::string> tls = {"--rounds",  "3",
                                        "--ca-file", other.File("ca.crt"),
                                        "--cert",    other.File("client.crt"),
                                        "--key",     other.File("client.key")};
  auto r = RunBounded(Args(Url(other, "mqtts"), tls), std::chrono::seconds(30));
  EXPECT_EQ(r.rc, 7) << r.err;
  EXPECT_NE(r.err.find("uhfctl: publish: the broker's certificate is for broker.other, not "
                       "127.0.0.1\n"),
            std::string::npos)
      << r.err;

  // The right host name, a CA of its own that the client does not know.
  TestBroker broker({.tls = true});
  ASSERT_TRUE(broker.Start());
  r = RunBounded(Args(Url(broker, "mqtts"), tls), std::chrono::seconds(30));
  EXPECT_EQ(r.rc, 7) << r.err;
  EXPECT_NE(r.err.find("uhfctl: publish: the broker's certificate is issued by uhfdesk-test-ca, "
                       "not by the CA in " +
                       other.File("ca.crt") + "\n"),
            std::string::npos)
      << r.err;
}

TEST_F(PublishTest, TlsWithATestCaAndAClientCertificate) {
  TestBroker broker({.tls = true});
  ASSERT_TRUE(broker.Start());
  Subscriber sub(broker.port(), "site/#",
                 {.caFile = broker.File("ca.crt"),
                  .certFile = broker.File("client.crt"),
                  .keyFile = broker.File("client.key")});
  ASSERT_TRUE(sub.WaitSubscribed());
  const auto r = RunCli(
      Args(Url(broker, "mqtts"), {"--rounds", "5", "--ca-file", broker.File("ca.crt"), "--cert",
                                  broker.File("client.crt"), "--key", broker.File("client.key")}));
  EXPECT_EQ(r.rc, 0) << r.err;
  ASSERT_TRUE(sub.WaitFor([](const Messages& m) { return LastStatusIs(m, "offline"); }));
  EXPECT_EQ(Seqs(sub.Messages()), (std::set<long long>{1, 2, 3, 4, 5}));
}

TEST_F(PublishTest, NoRoundIsLostWhenTheBrokerRestartsMidWatch) {
  TestBroker broker({.persistence = true});
  ASSERT_TRUE(broker.Start());
  Subscriber sub(broker.port(), kTopic + "/reads",
                 {.clientId = "uhfdesk-test-persistent", .cleanSession = false});
  ASSERT_TRUE(sub.WaitSubscribed());
  Watch(Args(Url(broker), {"--watch", "--interval", "20"}));
  ASSERT_TRUE(sub.WaitFor([](const Messages& m) { return Seqs(m).size() >= 20; }));
  broker.Stop();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_TRUE(broker.Start());
  const long long before = Seqs(sub.Messages()).size();
  ASSERT_TRUE(sub.WaitFor([&](const Messages& m) {
    const auto seqs = Seqs(m);
    return static_cast<long long>(seqs.size()) >= before + 100;
  }));
  const auto r = End();
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.err.find("publish: lost the broker"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("0 dropped"), std::string::npos) << r.err;
  const auto seqs = Seqs(sub.Messages());
  // Every seq from 1 to the highest seen, none missing.
  EXPECT_EQ(static_cast<long long>(seqs.size()), *seqs.rbegin()) << r.err;
}

TEST_F(PublishTest, AFullQueueDropsTheOldestRoundsAndCountsThem) {
  // A persistent session: what the broker takes while the subscriber is
  // still reconnecting is kept for it.
  TestBroker broker({.persistence = true});
  ASSERT_TRUE(broker.Start());
  Subscriber sub(broker.port(), "site/#",
                 {.clientId = "uhfdesk-test-queue", .cleanSession = false});
  ASSERT_TRUE(sub.WaitSubscribed());
  Watch(Args(Url(broker), {"--watch", "--interval", "10", "--queue", "5"}));
  ASSERT_TRUE(sub.WaitFor([](const Messages& m) { return Seqs(m).size() >= 10; }));
  broker.Stop();
  std::this_thread::sleep_for(std::chrono::seconds(2));  // some 200 rounds for 5 places
  const auto restartedAt = std::chrono::system_clock::now();
  ASSERT_TRUE(broker.Start());
  // The status after the outage tells how many were dropped.
  ASSERT_TRUE(sub.WaitFor([](const Messages& m) {
    const auto status = On(m, kTopic + "/status");
    return !status.empty() && status.back().value("dropped", 0LL) > 0;
  }));
  const auto r = End();
  EXPECT_EQ(r.rc, 0) << r.err;
  ASSERT_TRUE(sub.WaitFor([](const Messages& m) { return LastStatusIs(m, "offline"); }));
  EXPECT_NE(r.err.find("oldest rounds dropped"), std::string::npos) << r.err;

  const auto messages = sub.Messages();
  const auto seqs = Seqs(messages);
  const long long missing = *seqs.rbegin() - static_cast<long long>(seqs.size());
  // Every round not received was dropped and counted: nothing was lost
  // quietly. A round on its way when the broker went may have arrived
  // all the same and still be counted (its fate was unknown).
  EXPECT_GT(missing, 0);
  const long long dropped = On(messages, kTopic + "/status").back().value("dropped", 0LL);
  EXPECT_GE(dropped, missing);
  EXPECT_LE(dropped, missing + 5);
  // The oldest went: the rounds after the gap are those made before the
  // publisher was back, before the status it sent once back arrived.
  std::optional<Received> statusBack;
  for (const auto& m : messages)
    if (m.topic == kTopic + "/status" && m.at > restartedAt && !statusBack) statusBack = m;
  ASSERT_TRUE(statusBack);
  std::vector<Json> reads = On(messages, kTopic + "/reads");
  for (std::size_t i = 1; i < reads.size(); ++i) {
    if (reads[i]["seq"].get<long long>() > reads[i - 1]["seq"].get<long long>() + 1) {
      EXPECT_LE(reads[i]["time"].get<std::string>(), wire::IsoTime(statusBack->at));
      break;
    }
  }
}

TEST_F(PublishTest, AReaderThatGoesAwayShowsOfflineAndEndsWithStatus4) {
  TestBroker broker;
  ASSERT_TRUE(broker.Start());
  Subscriber sub(broker.port(), kTopic + "/status");
  ASSERT_TRUE(sub.WaitSubscribed());
  Watch(Args(Url(broker), {"--watch", "--interval", "20"}));
  ASSERT_TRUE(sub.WaitFor([](const Messages& m) { return LastStatusIs(m, "online"); }));
  reader.Vanish();
  ASSERT_TRUE(sub.WaitFor([](const Messages& m) { return LastStatusIs(m, "offline"); }));
  const auto r = watch.get();
  EXPECT_EQ(r.rc, 4) << r.err;
  EXPECT_NE(r.err.find("port lost"), std::string::npos) << r.err;
}

#ifdef UHFCTL_PATH
// uhfctl ... inventory --watch --publish URL --reader-id door1 more..., stderr to a file.
pid_t StartUhfctl(const std::string& url, std::vector<std::string> more,
                  const std::string& errFile = "/dev/null") {
  std::vector<std::string> args = {UHFCTL_PATH, "--port",      "sim",  "inventory",
                                   "--watch",   "--interval",  "50",   "--publish",
                                   url,         "--reader-id", kReader};
  args.insert(args.end(), more.begin(), more.end());
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(UHFCTL_PATH, argv.data());
    ::_exit(127);
  }
  return pid;
}

// Waits up to limit for the process; its status, or -1 (then it is killed).
int WaitExit(pid_t pid, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

std::string FileText(const std::string& path) {
  std::ifstream f(path);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST_F(PublishTest, SigtermEndsThePublisherWhileTheBrokersHostDropsConnects) {
  SilentPort silent;
  ASSERT_TRUE(silent.Silent());
  const std::string url = "mqtt://127.0.0.1:" + std::to_string(silent.port()) + "/site";
  const pid_t pid = StartUhfctl(url, {});
  std::this_thread::sleep_for(std::chrono::seconds(1));  // well into the connect
  const auto stopped = std::chrono::steady_clock::now();
  ::kill(pid, SIGTERM);
  // The documented 5 s, and room for a loaded machine; not the two minutes
  // of the kernel's connect retries.
  EXPECT_EQ(WaitExit(pid, std::chrono::seconds(20)), 0);
  const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped);
  RecordProperty("stop_seconds", std::to_string(took.count()));
}

TEST_F(PublishTest, TwoPublishersWithTheSameClientIdAreToldSo) {
  TestBroker broker;
  ASSERT_TRUE(broker.Start());
  Subscriber sub(broker.port(), kTopic + "/status");
  ASSERT_TRUE(sub.WaitSubscribed());
  const std::string errFile = broker.File("second.err");
  Watch(Args(Url(broker), {"--watch", "--interval", "50", "--client-id", "uhfctl-door1"}));
  ASSERT_TRUE(sub.WaitFor([](const Messages& m) { return LastStatusIs(m, "online"); }));
  const pid_t second = StartUhfctl(Url(broker), {"--client-id", "uhfctl-door1"}, errFile);
  const auto told = [](const std::string& err) {
    return err.find("publish: lost the broker: another client uses the id uhfctl-door1") !=
           std::string::npos;
  };
  // The second takes the session over; the first, back a second later, takes it back.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!told(FileText(errFile)) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ::kill(second, SIGTERM);
  EXPECT_EQ(WaitExit(second, std::chrono::seconds(20)), 0);
  const auto r = End();
  EXPECT_TRUE(told(r.err)) << r.err;
  EXPECT_TRUE(told(FileText(errFile))) << FileText(errFile);
}

TEST_F(PublishTest, TheLastWillSaysOfflineWhenThePublisherIsKilled) {
  TestBroker broker;
  ASSERT_TRUE(broker.Start());
  Subscriber sub(broker.port(), kTopic + "/status");
  ASSERT_TRUE(sub.WaitSubscribed());
  const std::string url = Url(broker);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(UHFCTL_PATH, UHFCTL_PATH, "--quiet", "--port", "sim", "inventory", "--watch",
            "--interval", "50", "--publish", url.c_str(), "--reader-id", kReader, nullptr);
    ::_exit(127);
  }
  ASSERT_TRUE(sub.WaitFor([](const Messages& m) { return LastStatusIs(m, "online"); }));
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ASSERT_TRUE(sub.WaitFor([](const Messages& m) { return LastStatusIs(m, "offline"); }));
  EXPECT_EQ(sub.Messages().back().payload, R"({"state":"offline"})");
}
#endif

}  // namespace

// SPDX-License-Identifier: Apache-2.0
// Peers that misbehave on purpose: a server or a client that sends without
// pause, and a reader that drops while the line is idle. Each ends bounded,
// named, and with memory flat.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>

#include "cli/run.h"
#include "link/serial.h"
#include "net_support.h"
#include "port/net_port.h"
#include "port/telnet_codec.h"
#include "sim/tcp_listener.h"
#include "sim/virtual_reader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
const Bytes kIdentify = {0x7C, 0xFF, 0xFF, 0x82, 0x32, 0x00, 0xD2};

// Generous bounds that tell "bounded" from "hung" or "grew with the flood".
constexpr auto kBounded = std::chrono::seconds(8);
constexpr long kMemoryGrowthKb = 64 * 1024;
// The sanitizers hold freed memory back (AddressSanitizer's quarantine takes
// up to 256 MB), so the resident size tells growth only in a plain build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kRssTellsGrowth = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kRssTellsGrowth = false;
#else
constexpr bool kRssTellsGrowth = true;
#endif
#else
constexpr bool kRssTellsGrowth = true;
#endif
// No flood lasts longer than this, so a link that cannot stop it still ends.
constexpr auto kFloodLimit = std::chrono::seconds(12);

long RssKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// Sends bytes as fast as fd takes them: reply headers, command codes, IAC
// and everything else, over and over, until the peer goes or time is up.
void Flood(int fd, const std::atomic<bool>& stop) {
  Bytes chunk(64 * 1024);
  for (std::size_t i = 0; i < chunk.size(); ++i)
    chunk[i] = static_cast<std::uint8_t>(i * 37 + 0xCC);
  const auto until = Clock::now() + kFloodLimit;
  while (!stop && Clock::now() < until) {
    const ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return;
    if (n < 0) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 50);
    }
  }
}

// The server's side of RFC 2217 set-up: every setting acknowledged.
void AnswerOptions(int client) {
  namespace t = port::telnet;
  nettest::SendAll(client,
                   {t::kIac, t::kDo, t::kOptionComPort, t::kIac, t::kWill, 0, t::kIac, t::kDo, 0});
  for (std::uint8_t command = 1; command <= 5; ++command)
    nettest::SendAll(client, t::ComPortCommand(static_cast<t::ComCommand>(100 + command),
                                               {command == 1 ? std::uint8_t{0} : std::uint8_t{1}}));
}

TEST(HostilePeer, AFloodingServerEndsTheExchangeAtItsLimitWithMemoryFlat) {
  for (const bool telnet : {false, true}) {
    SCOPED_TRACE(telnet ? "rfc2217" : "tcp");
    nettest::ScriptedServer server([telnet](int client, const std::atomic<bool>& stop) {
      if (telnet) AnswerOptions(client);
      nettest::ReadSome(client, 5000);  // the first bytes from the client
      Flood(client, stop);
    });
    const long before = RssKb();
    TSerial link;
    ASSERT_TRUE(
        link.Open(telnet ? nettest::Rfc2217(server.port()) : nettest::Tcp(server.port()), 9600))
        << port::Describe(link.LastOpenError());
    const auto start = Clock::now();
    const exchange::Result r = link.Exchange(kIdentify.data(), static_cast<int>(kIdentify.size()));
    const auto took = Clock::now() - start;
    EXPECT_EQ(r.outcome, exchange::Outcome::NoReply);
    EXPECT_LT(took, kBounded);
    EXPECT_GT(r.arrived, 0);
    EXPECT_LE(r.arrived, TSerial::kMostBytesTaken);
    if (kRssTellsGrowth) {
      EXPECT_LT(RssKb() - before, kMemoryGrowthKb);
    }
    link.Close();
  }
}

TEST(HostilePeer, UhfctlAgainstAFloodingServerSaysNoReplyInTime) {
  nettest::ScriptedServer server([](int client, const std::atomic<bool>& stop) {
    nettest::ReadSome(client, 5000);
    Flood(client, stop);
  });
  const long before = RssKb();
  std::ostringstream out, err;
  cli::Environment env;
  env.out = &out;
  env.err = &err;
  const auto start = Clock::now();
  const int rc = cli::Run({"--port", nettest::Tcp(server.port()), "identify"}, env);
  const auto took = Clock::now() - start;
  EXPECT_EQ(rc, 4);
  EXPECT_NE(err.str().find("identify: bytes arrived but no valid reply: "), std::string::npos)
      << err.str();
  EXPECT_LT(took, kBounded);
  if (kRssTellsGrowth) {
    EXPECT_LT(RssKb() - before, kMemoryGrowthKb);
  }
}

TEST(HostilePeer, AFloodDuringOptionNegotiationEndsAtTheConnectLimit) {
  nettest::ScriptedServer server(
      [](int client, const std::atomic<bool>& stop) { Flood(client, stop); });
  const long before = RssKb();
  const auto start = Clock::now();
  port::OpenError error;
  EXPECT_EQ(port::Open(nettest::Rfc2217(server.port()), 9600, &error), nullptr);
  const auto took = Clock::now() - start;
  EXPECT_NE(error.failure, port::OpenFailure::None);
  EXPECT_LT(took, kBounded);
  if (kRssTellsGrowth) {
    EXPECT_LT(RssKb() - before, kMemoryGrowthKb);
  }
}

// uhfsim --listen's side: a client that floods the reader.
TEST(HostilePeer, AFloodingClientLeavesTheListeningReaderFlat) {
  sim::Options options;
  options.paced = false;
  sim::VirtualReader reader(options);
  sim::TcpListener listener;
  std::string error;
  ASSERT_TRUE(listener.Listen(*sim::ParseListenAddress("0"), &error)) << error;
  reader.StartForClients();
  listener.Start(
      [&](std::unique_ptr<port::Port> line) { return reader.AttachClient(std::move(line)); },
      nullptr);
  const std::string name = listener.Name();
  const long before = RssKb();
  {
    const int fd = nettest::ConnectLoopback(nettest::PortOf(name));
    ASSERT_GE(fd, 0);
    std::atomic<bool> stop{false};
    std::thread flood([&] { Flood(fd, stop); });
    std::this_thread::sleep_for(std::chrono::seconds(3));
    stop = true;
    flood.join();
    ::close(fd);
  }
  if (kRssTellsGrowth) {
    EXPECT_LT(RssKb() - before, kMemoryGrowthKb);
  }
  // The reader is there for the next client.
  EXPECT_TRUE(nettest::ServesANewClient(name));
  listener.Stop();
  reader.Stop();
}

// Waits (generously) for the link's idle check to see the reader gone.
bool NoticedWhileIdle(TSerial& link) {
  for (auto until = Clock::now() + kBounded; Clock::now() < until;) {
    if (link.CheckPortLost()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// uhfsim --listen: a client that connects and says nothing is let go, and
// the next one is served.
TEST(HostilePeer, ASilentClientIsLetGoForTheNext) {
  sim::Options options;
  options.paced = false;
  sim::VirtualReader reader(options);
  sim::TcpListener listener;
  std::string error;
  ASSERT_TRUE(listener.Listen(*sim::ParseListenAddress("0"), &error)) << error;
  EXPECT_FALSE(listener.AllInterfaces());
  listener.SetIdleLimit(500);
  reader.StartForClients();
  std::vector<std::string> notes;
  std::mutex notesMutex;
  listener.Start(
      [&](std::unique_ptr<port::Port> line) { return reader.AttachClient(std::move(line)); },
      [&](const std::string& text) {
        std::lock_guard lock(notesMutex);
        notes.push_back(text);
      });
  TSerial silent;
  ASSERT_TRUE(silent.Open(listener.Name(), 9600));
  EXPECT_TRUE(NoticedWhileIdle(silent));
  TSerial next;
  ASSERT_TRUE(next.Open(listener.Name(), 9600));
  EXPECT_TRUE(next.SendAndWait(kIdentify.data(), 7));
  listener.Stop();
  reader.Stop();
  std::lock_guard lock(notesMutex);
  EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [](const std::string& n) {
    return n.find("let go: silent") != std::string::npos;
  })) << testing::PrintToString(notes);
}

TEST(HostilePeer, AReaderThatDropsIsNoticedWhileIdle) {
  // A device server that closes after the first exchange, with a reply
  // left unread before its FIN, and one that resets.
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "close");
    nettest::ScriptedServer server([reset](int client, const std::atomic<bool>&) {
      nettest::ReadSome(client, 5000);
      nettest::SendAll(client, {0xCC, 0x00});
      if (reset) {
        const linger hard{1, 0};
        ::setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      }
    });
    TSerial link;
    ASSERT_TRUE(link.Open(nettest::Tcp(server.port()), 9600));
    link.SetReplyLimit(300);
    link.Exchange(kIdentify.data(), static_cast<int>(kIdentify.size()));
    EXPECT_TRUE(NoticedWhileIdle(link));
  }

  // uhfsim --listen stopped behind a connected client.
  sim::Options options;
  options.paced = false;
  sim::VirtualReader reader(options);
  sim::TcpListener listener;
  std::string error;
  ASSERT_TRUE(listener.Listen(*sim::ParseListenAddress("0"), &error)) << error;
  reader.StartForClients();
  listener.Start(
      [&](std::unique_ptr<port::Port> line) { return reader.AttachClient(std::move(line)); },
      nullptr);
  TSerial link;
  ASSERT_TRUE(link.Open(listener.Name(), 9600));
  ASSERT_TRUE(link.SendAndWait(kIdentify.data(), 7));
  EXPECT_FALSE(link.CheckPortLost());
  listener.Stop();
  reader.Stop();
  EXPECT_TRUE(NoticedWhileIdle(link));
}

}  // namespace

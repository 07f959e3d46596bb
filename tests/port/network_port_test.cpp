// SPDX-License-Identifier: Apache-2.0
// The tcp:// and rfc2217:// ports against scripted servers: how replies
// are cut into segments, a connection that drops, connects that fail, and
// a server that never acknowledges SET-CONTROL.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/temp_config_home.h"

#include "cli/run.h"
#include "link/serial.h"
#include "net_support.h"
#include "port/loopback.h"
#include "port/net_port.h"
#include "port/telnet_codec.h"
#include "reader/session.h"
#include "sim/tcp_listener.h"
#include "sim/virtual_reader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// The last byte makes the seven bytes sum to zero in the low byte: the first six add up to 0x32E,
// and 0x2E + 0xD2 = 0x100. Change a byte here and the last one must change with it.
const Bytes kIdentify = {0x7C, 0xFF, 0xFF, 0x82, 0x32, 0x00, 0xD2};

// How the relay hands the reader's replies to the client.
enum class Delivery { Whole, BytePerSegment, DropAfterFive };

// Relays one client at a time to a virtual reader over an in-process line;
// with telnet, speaks the server's side of RFC 2217 (acknowledging every
// setting but SET-CONTROL unless ackControl).
class Relay {
 public:
  // The reader is held by reference and used from the server's thread, so it must outlive the
  // relay. The tests declare the reader first, which destroys the relay, and joins its thread,
  // before the reader goes.
  explicit Relay(sim::VirtualReader& reader, Delivery delivery, bool telnet = false,
                 bool ackControl = true)
      : server_([this, &reader, delivery, telnet, ackControl](int client,
                                                              const std::atomic<bool>& stop) {
          // Each client gets a fresh line, so bytes left over from one connection cannot reach the
          // next.
          auto line = port::MakeLoopbackLine();
          // The reader has to leave the line of the previous client before it is handed a new one.
          reader.Stop();
          reader.Serve(std::move(line.deviceEnd));
          // Blocks until the client goes, the delivery drops it or the server stops. The tool end
          // is only lent and dies with this handler call.
          Serve(client, *line.toolEnd, delivery, telnet, ackControl, stop);
        }) {}
  int port() const { return server_.port(); }

 private:
  // Pumps bytes both ways on one thread: it waits briefly for the client, passes on what came,
  // then polls the reader for output. Returning is what ends the connection, because
  // ScriptedServer closes the socket once its handler is done.
  static void Serve(int client, port::Port& reader, Delivery delivery, bool telnet, bool ackControl,
                    const std::atomic<bool>& stop) {
    namespace t = port::telnet;
    // Lives outside the loop because TCP may split a Telnet sequence between two reads, and the
    // decoder needs its state from the first part to finish it.
    t::Decoder fromClient;
    if (telnet) {
      // Offers the COM port option, then binary transmission (option 0) in both directions.
      // Nothing here waits for the client: the whole opening is sent before its first byte is
      // read.
      nettest::SendAll(
          client, {t::kIac, t::kDo, t::kOptionComPort, t::kIac, t::kWill, 0, t::kIac, t::kDo, 0});
      // RFC 2217 numbers a server's answer 100 above the client's command, so 1 to 5 go out as 101
      // to 105. Without ackControl the loop stops at 104 and SET-CONTROL stays unanswered.
      for (std::uint8_t command = 1; command <= (ackControl ? 5 : 4); ++command)
        nettest::SendAll(client,
                         t::ComPortCommand(static_cast<t::ComCommand>(100 + command),
                                           {command == 1 ? std::uint8_t{0} : std::uint8_t{1}}));
    }
    // Counts over the whole connection, not per read, so the drop comes at the same byte even when
    // the reader's reply arrives in pieces.
    int replyBytes = 0;
    bool ended = false;
    while (!stop && !ended) {
      // The 5 ms wait also paces the loop, so an idle relay does not spin. An empty result alone
      // may be just a time-out; only ended tells that the client has gone.
      const Bytes in = nettest::ReadSome(client, 5, &ended);
      if (!in.empty()) {
        Bytes data;
        if (telnet) {
          Bytes ignored;
          // Only the payload goes on to the reader. The last buffer is thrown away, as this side
          // negotiates nothing after its fixed opening.
          fromClient.Feed(in.data(), static_cast<int>(in.size()), &data, &ignored);
        } else {
          data = in;
        }
        reader.Write(data.data(), static_cast<int>(data.size()), 1000);
      }
      std::uint8_t out[512];
      const int n = reader.ReadNow(out, sizeof out);
      if (n <= 0) continue;
      Bytes reply(out, out + n);
      // Escaping comes before the cutting below, so a 0xFF, which Telnet sends doubled, can have
      // its two halves in different segments.
      if (telnet) reply = t::EscapeData(reply.data(), n);
      switch (delivery) {
        case Delivery::Whole: nettest::SendAll(client, reply); break;
        case Delivery::BytePerSegment:
          for (std::uint8_t b : reply) {
            // One send per byte with a pause between them. ScriptedServer sets TCP_NODELAY on the
            // client socket, without which the kernel could join the small writes again.
            nettest::SendAll(client, {b});
            std::this_thread::sleep_for(std::chrono::microseconds(300));
          }
          break;
        case Delivery::DropAfterFive:
          for (std::uint8_t b : reply) {
            // The count goes up before the test: bytes 1 to 5 are sent, the sixth makes it 6 > 5
            // and returns unsent.
            if (++replyBytes > 5) return;  // the connection closes mid-reply
            nettest::SendAll(client, {b});
          }
          break;
      }
    }
  }

  nettest::ScriptedServer server_;
};

// Other options keep their defaults, and the inventory test counts on that: it expects three tags
// without setting a number.
sim::Options Unpaced() {
  sim::Options o;
  o.paced = false;
  return o;
}

TEST(NetworkPort, RepliesCutIntoOneByteSegmentsAssembleWhole) {
  for (const bool telnet : {false, true}) {
    SCOPED_TRACE(telnet ? "rfc2217" : "tcp");
    sim::VirtualReader reader(Unpaced());
    Relay relay(reader, Delivery::BytePerSegment, telnet);
    TSerial link;
    const std::string name = telnet ? nettest::Rfc2217(relay.port()) : nettest::Tcp(relay.port());
    ASSERT_TRUE(link.Open(name, 9600)) << port::Describe(link.LastOpenError());
    // Everything from here on depends on the link joining single bytes into frames; over rfc2217
    // it must also join escape pairs cut in two.
    reader::Session session(link, 1);
    const auto id = session.Identify();
    ASSERT_TRUE(id.ok());
    EXPECT_EQ(id.value.version, "V1.02");
    const auto tags = session.Inventory();
    ASSERT_TRUE(tags.ok());
    EXPECT_EQ(tags.value.size(), 3u);
  }
}

TEST(NetworkPort, TwoRepliesInOneSegmentEachMatchedToItsCommand) {
  sim::VirtualReader reader(Unpaced());
  Relay relay(reader, Delivery::Whole);
  TSerial link;
  ASSERT_TRUE(link.Open(nettest::Tcp(relay.port()), 9600));
  reader::Session session(link, 1);
  ASSERT_TRUE(session.ReadParameters().ok());
  // Copied at once, because the next exchange reuses the link's receive buffer.
  const Bytes paramsReply(link.RxBuffer, link.RxBuffer + link.RxCount);
  ASSERT_TRUE(session.Identify().ok());
  const Bytes identifyReply(link.RxBuffer, link.RxBuffer + link.RxCount);

  // A late reply to another command and the right one, back to back in one
  // write: the first is passed over, the second taken.
  Bytes both = paramsReply;
  both.insert(both.end(), identifyReply.begin(), identifyReply.end());
  // Has to be set before the exchange, since it replaces the reader's answer to the next command.
  // Both replies are genuine ones captured above, so the first can only be passed over for
  // answering another command, not for being damaged.
  reader.ReplyNextWith(both);
  const exchange::Result r = link.Exchange(kIdentify.data(), static_cast<int>(kIdentify.size()));
  ASSERT_TRUE(r.Replied());
  EXPECT_EQ(Bytes(r.reply.Bytes().begin(), r.reply.Bytes().end()), identifyReply);
  EXPECT_GE(r.strayReplies, 1);
}

TEST(NetworkPort, ConnectionDroppedHalfwayThroughAReplyIsPortLost) {
  sim::VirtualReader reader(Unpaced());
  Relay relay(reader, Delivery::DropAfterFive);
  TSerial link;
  link.SetReplyLimit(60000);  // a time-out could not pass for the loss
  ASSERT_TRUE(link.Open(nettest::Tcp(relay.port()), 9600));
  const exchange::Result r = link.Exchange(kIdentify.data(), static_cast<int>(kIdentify.size()));
  EXPECT_EQ(r.outcome, exchange::Outcome::PortLost);
  // The bytes that came before the close still count: exactly the five the relay let through.
  EXPECT_EQ(r.arrived, 5);
  EXPECT_TRUE(link.PortLost());
}

TEST(NetworkPort, ServerThatNeverAcknowledgesSetControlIsNotedNotFailed) {
  sim::VirtualReader reader(Unpaced());
  Relay relay(reader, Delivery::Whole, true, false);
  TSerial link;
  ASSERT_TRUE(link.Open(nettest::Rfc2217(relay.port()), 9600))
      << port::Describe(link.LastOpenError());
  EXPECT_NE(link.PortNote().find("not exclusive"), std::string::npos);
  // The missing acknowledgement shows up only in the note; the open above has already succeeded.
  EXPECT_NE(link.PortNote().find("did not acknowledge SET-CONTROL"), std::string::npos);
  reader::Session session(link, 1);
  // The 0xFF bytes need Telnet escaping on the way out and again on the way back. The four bytes
  // written are read back below as a count of 2, as the count is in two-byte words.
  const Bytes data = {0xFF, 0x00, 0xFF, 0xFF};
  ASSERT_TRUE(session.WriteMemory(reader::Bank::User, 0, data).ok());
  const auto back = session.ReadMemory(reader::Bank::User, 0, 2);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value, data);
}

TEST(NetworkPort, ConnectFailuresSayWhy) {
  // A listener whose queue is full answers no more handshakes.
  int fullPort = 0;
  // A backlog of 0 keeps the accept queue as short as it gets, so the eight connects below are
  // more than enough to fill it.
  const int full = nettest::BoundSocket(&fullPort, 0);
  std::vector<int> queued;
  for (int i = 0; i < 8; ++i) {
    // Non-blocking, so that connects beyond the full queue return at once instead of hanging the
    // test. Their results are ignored for the same reason.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(fullPort));
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The sockets stay open until the cases have run; closing them earlier could give up the
    // places they hold in the queue.
    queued.push_back(fd);
  }
  struct Case {
    std::string name;
    port::OpenFailure failure;
    const char* text;
  };
  // The first two ports were bound and released just before, so a connect finds no listener. The
  // .invalid domain is reserved and never resolves. The last two names fail on their text alone.
  const Case cases[] = {
      {nettest::Tcp(nettest::FreePort()), port::OpenFailure::ConnectionRefused,
       "connection refused"},
      {nettest::Rfc2217(nettest::FreePort()), port::OpenFailure::ConnectionRefused,
       "connection refused"},
      {"tcp://no-such-host.invalid:4001", port::OpenFailure::HostNotFound, "host not found"},
      {nettest::Tcp(fullPort), port::OpenFailure::TimedOut, "timed out"},
      {"tcp://127.0.0.1:99999", port::OpenFailure::BadNetworkName, "outside 1 to 65535"},
      {"tcp://127.0.0.1", port::OpenFailure::BadNetworkName, "missing port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    port::OpenError error;
    // Checks both the failure code, which callers can branch on, and the wording a user sees.
    EXPECT_EQ(port::Open(c.name, 9600, &error), nullptr);
    EXPECT_EQ(error.failure, c.failure);
    EXPECT_NE(port::Describe(error).find(c.text), std::string::npos) << port::Describe(error);
  }
  for (int fd : queued) ::close(fd);
  ::close(full);

  // uhfctl: the reason, and exit status 3.
  std::ostringstream out, err;
  cli::Environment env;
  env.out = &out;
  env.err = &err;
  const std::string name = nettest::Tcp(nettest::FreePort());
  EXPECT_EQ(cli::Run({"--port", name, "identify"}, env), 3);
  EXPECT_NE(err.str().find("connection refused"), std::string::npos) << err.str();
  // A name without a usable port is a usage error (2), nothing was tried.
  for (const char* bad : {"tcp://127.0.0.1", "rfc2217://[::1]", "tcp://127.0.0.1:0"}) {
    SCOPED_TRACE(bad);
    // Empties the text of the previous run, which could otherwise satisfy the search below.
    err.str("");
    EXPECT_EQ(cli::Run({"--port", bad, "identify"}, env), 2);
    // Port 0 is present but out of range, while the other two have none. The colons inside [::1]
    // must not be taken for the start of a port.
    EXPECT_NE(err.str().find(std::string(bad) == "tcp://127.0.0.1:0" ? "outside 1 to 65535"
                                                                     : "missing port"),
              std::string::npos)
        << err.str();
  }
}

TEST(NetworkPort, NamesTakenApart) {
  struct Case {
    const char* name;
    bool ok;
    bool rfc2217;
    const char* host;
    const char* port;
    // Rows that leave this out get null, and the name must then come back exactly as it was given.
    const char* canonical = nullptr;  // the name as NetworkName gives it, if not the same
  };
  const Case cases[] = {
      {"TCP://host:4001", true, false, "host", "4001", "tcp://host:4001"},
      {"RFC2217://host:4001", true, true, "host", "4001", "rfc2217://host:4001"},
      {"socket://10.0.0.7:4001", true, false, "10.0.0.7", "4001", "tcp://10.0.0.7:4001"},
      {"tcp://host:04001", true, false, "host", "4001", "tcp://host:4001"},
      {"tcp://192.168.1.20:4001", true, false, "192.168.1.20", "4001"},
      {"rfc2217://dock-door-3.example:2217", true, true, "dock-door-3.example", "2217"},
      {"tcp://[::1]:7", true, false, "::1", "7"},
      {"tcp://host:0", false, false, "", ""},
      {"tcp://host:65536", false, false, "", ""},
      {"tcp://host", false, false, "", ""},
      {"tcp://:4001", false, false, "", ""},
      {"tcp://::1:4001", false, false, "", ""},
      {"tcp://host:40x1", false, false, "", ""},
      {"udp://host:4001", false, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto a = port::ParseNetworkName(c.name);
    // Must be an ASSERT: the checks below dereference the result, which is empty for a refused
    // name.
    ASSERT_EQ(a.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(a->rfc2217, c.rfc2217);
    EXPECT_EQ(a->host, c.host);
    EXPECT_EQ(a->port, c.port);
    // The host is kept without its brackets, so for [::1] this also checks that they are put back.
    EXPECT_EQ(port::NetworkName(*a), c.canonical ? c.canonical : c.name);
  }
}

// uhfsim --listen's listener: one client at a time, the next one told why
// it is refused, and served once the first has gone.
TEST(NetworkPort, ListeningReaderServesOneClientAtATime) {
  sim::VirtualReader reader(Unpaced());
  sim::TcpListener listener;
  std::string error;
  // Port 0 lets the system choose a free one; the real number is read back from Name() below.
  ASSERT_TRUE(listener.Listen(*sim::ParseListenAddress("0"), &error)) << error;
  EXPECT_EQ(listener.Name().rfind("tcp://127.0.0.1:", 0), 0u);
  // The reader is made ready before the listener starts, as a client may be attached from that
  // moment on.
  reader.StartForClients();
  listener.Start(
      [&](std::unique_ptr<port::Port> line) { return reader.AttachClient(std::move(line)); },
      nullptr);
  const std::string name = listener.Name();
  const int portNumber = nettest::PortOf(name);

  // Held by pointer so the first client can be dropped in mid-test with reset().
  auto first = std::make_unique<TSerial>();
  ASSERT_TRUE(first->Open(name, 9600));
  // A completed exchange proves the first client is attached before the second one tries.
  ASSERT_TRUE(first->SendAndWait(kIdentify.data(), 7));

  // A bare socket rather than a TSerial, so the refusal can be read as plain text.
  const int second = nettest::ConnectLoopback(portNumber);
  ASSERT_GE(second, 0);
  std::string told;
  // Reads until the listener closes the connection, or until 10 seconds pass without a byte.
  for (Bytes got; !(got = nettest::ReadSome(second, 10000)).empty();)
    told.append(got.begin(), got.end());
  EXPECT_NE(told.find("has a client already"), std::string::npos) << told;
  ::close(second);
  // uhfctl passes on what the reader said, not only that the line went.
  {
    std::ostringstream out, err;
    cli::Environment env;
    env.out = &out;
    env.err = &err;
    // Status 4, not the 3 of a failed connect: the connection was taken and then ended without a
    // valid reply.
    EXPECT_EQ(cli::Run({"--port", name, "identify"}, env), 4);
    EXPECT_NE(err.str().find("\"uhfsim: the virtual reader has a client already\""),
              std::string::npos)
        << err.str();
  }

  // Frees the reader's only place. The check after it keeps retrying, since the listener may take
  // a moment to see that the client has left.
  first.reset();
  EXPECT_TRUE(nettest::ServesANewClient(name));
  // The listener stops first, because its callback attaches clients to the reader.
  listener.Stop();
  reader.Stop();
}

}  // namespace

namespace {

// uhfctl ports: the network readers the window remembers come last.
TEST(NetworkPort, PortsListsTheNetworkReadersTheWindowRemembers) {
  // Has to exist before the command runs, as the settings file written into it is what the command
  // should find.
  TempConfigHome home;
  std::filesystem::create_directories(home.dir() + "/uhfdesk");
  // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
  // closed before it is read.
  std::ofstream(home.dir() + "/uhfdesk/window.ini")
      << "[connection]\nlastPort=COM2\n\n[network]\n"
      << "recent=rfc2217://10.0.0.7:2217 nonsense tcp://[::1]:4001\n";
  std::ostringstream out, err;
  cli::Environment env;
  env.out = &out;
  env.err = &err;
  // Points at a directory this test never creates, which keeps the machine's own serial devices
  // out of the list.
  env.devRoot = home.dir() + "/dev";
  ASSERT_EQ(cli::Run({"ports"}, env), 0) << err.str();
  const std::string text = out.str();
  // Tabs separate the name, the address and the description. The entries must come out in their
  // order in the file, with the word that is no network name left out.
  const auto first = text.find(
      "rfc2217://10.0.0.7:2217\t10.0.0.7:2217\tnetwork reader, RFC 2217 (remembered by the "
      "window)\n");
  const auto second =
      text.find("tcp://[::1]:4001\t::1:4001\tnetwork reader, raw TCP (remembered by the window)\n");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_LT(first, second);
  EXPECT_EQ(text.find("nonsense"), std::string::npos);
  // The first newline after the start of the second entry must be the last character of the text.
  // That line is 77 characters with its newline, found at 76, so 76 + 1 has to equal all that
  // remains.
  EXPECT_EQ(text.substr(second).find('\n') + 1, text.size() - second)
      << "the network readers come last";
}

}  // namespace

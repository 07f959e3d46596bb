// SPDX-License-Identifier: Apache-2.0
// The exit status for each way a reader can fail, and for lines that are
// wrong before anything is sent.
#include <future>
#include <thread>

#include "cli_fixture.h"
#include "common/silent_port.h"
#include "link/serial.h"

namespace {

// Runs uhfctl against a virtual reader made to fail in a chosen way and checks the exit status
// together with what reaches stdout and stderr. The statuses seen here are 2 for a bad line, 3 for
// a port that cannot be opened, 4 for no usable reply or a lost port, 5 for a refusal by the
// reader and 130 for a stop. Tests on the fixture set a fault on the shared reader before the
// command runs. The frames the reader has received then show how far the command got, down to none
// at all for a bad line.
struct FaultCase {
  const char* name;
  sim::Fault fault;
  // Matters for the Delay rows, judged against the 400 ms timeout: 800 comes too late and gives 4,
  // 100 arrives in time and gives 0. The loop also sleeps this long after each case.
  int delayMs;
  std::vector<std::string> args;
  int rc;
};

TEST_F(CliReaderTest, FaultsGiveTheirExitStatus) {
  const std::vector<FaultCase> cases = {
      {"silent", sim::Fault::NoReply, 0, {"epc"}, 4},
      {"cut short", sim::Fault::CutShort, 0, {"epc"}, 4},
      {"late reply", sim::Fault::Delay, 800, {"epc"}, 4},
      {"slow but in time", sim::Fault::Delay, 100, {"epc"}, 0},
      {"refused", sim::Fault::Status01, 0, {"epc"}, 5},
      {"refused write", sim::Fault::Status01, 0, {"write", "user", "0", "0102"}, 5},
      {"refused parameters", sim::Fault::Status01, 0, {"params", "get"}, 5},
      // The reply assembler takes only status 00 or 01 for a reply.
      {"unknown status", sim::Fault::Status02, 0, {"params", "get"}, 4},
      {"refused inventory", sim::Fault::Status01, 0, {"inventory"}, 5},
      {"silent inventory", sim::Fault::NoReply, 0, {"inventory", "--once"}, 4},
      // The identification does not look at the status byte.
      {"refused identify", sim::Fault::Status01, 0, {"identify"}, 0},
      {"silent identify", sim::Fault::NoReply, 0, {"identify"}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reader.SetFault(c.fault, c.delayMs);
    // With the address given, no identification goes out first, so the fault meets the command's
    // own frame.
    std::vector<std::string> args = {"--address", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = Cli(args);
    EXPECT_EQ(r.rc, c.rc) << r.err;
    // A failure prints exactly one line on stderr and nothing on stdout, so a script never takes
    // half a result for a whole one.
    if (c.rc != 0) {
      EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
      EXPECT_EQ(r.out, "");
    }
    reader.ClearFault();
    // Let a late reply land before the next case opens the line.
    std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs));
  }
}

// Without --address the tool identifies the reader first. When that fails the message names
// identify, not epc, and the single received frame shows that epc was never sent and the
// identification not repeated.
TEST_F(CliReaderTest, NoReplyToTheIdentificationStopsBeforeTheCommand) {
  reader.SetFault(sim::Fault::NoReply);
  const auto r = Cli({"epc"});
  EXPECT_EQ(r.rc, 4);
  EXPECT_EQ(r.err, "uhfctl: identify: no reply within 400 ms\n");
  EXPECT_EQ(reader.ReceivedFrames().size(), 1u);
}

TEST_F(CliReaderTest, AWatchRidesOutMissedRepliesButNotALostLine) {
  reader.SetFault(sim::Fault::NoReply, 0, 1);  // the first reply only
  // A missed round still uses up one of the --rounds: three rounds less the first leave 2 x 3 = 6
  // lines, and the status stays 0.
  auto r = Cli({"--address", "1", "inventory", "--rounds", "3", "--interval", "0"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(Lines(r.out).size(), 6u);  // two rounds of three tags
  EXPECT_NE(r.err.find("1 missed round,"), std::string::npos) << r.err;

  // The reader goes away during a watch: it ends with "port lost".
  std::atomic<bool> stop{false};
  // The lambda holds stop by reference, so stop must outlive the watch; watch.get() below waits
  // for its end.
  auto watch = std::async(std::launch::async, [&] {
    return Cli({"--address", "1", "inventory", "--watch", "--interval", "20"}, "", &stop);
  });
  // Time for the watch to open the port and run some rounds, so that the loss strikes a running
  // watch and not the opening.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  reader.Vanish();
  // The stop is only a way out of a hang: it lets get() return after 10 s, and its being set is
  // then what fails the test.
  if (watch.wait_for(std::chrono::seconds(10)) != std::future_status::ready) stop = true;
  r = watch.get();
  EXPECT_FALSE(stop) << "the watch did not notice";
  EXPECT_EQ(r.rc, 4) << r.err;
  EXPECT_NE(r.err.find("uhfctl: inventory: port lost"), std::string::npos) << r.err;
}

TEST(CliPort, APortThatCannotBeOpenedSaysWhy) {
  const auto r = RunCli({"--port", "/nonexistent/ttyUSB9", "identify"});
  EXPECT_EQ(r.rc, 3);
  ASSERT_EQ(Lines(r.err).size(), 1u);
  // rfind with position 0 tests for a prefix; the system's reason after the colon is left open.
  EXPECT_EQ(r.err.rfind("uhfctl: cannot open /nonexistent/ttyUSB9: ", 0), 0u) << r.err;
}

// A stop request during a network connect (up to 3 s) ends the wait at once.
TEST(CliPort, AStopDuringANetworkConnectEndsItAtOnce) {
  SilentPort silent;
  // The connect must still be pending when the stop comes at 300 ms, so the test goes on only if
  // the port proves silent.
  ASSERT_TRUE(silent.Silent());
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
  });
  const auto r =
      RunCli({"--port", "tcp://127.0.0.1:" + std::to_string(silent.port()), "identify"}, "", &stop);
  // Joined before the checks, because a std::thread destroyed while joinable ends the program.
  stopper.join();
  // Not 3 (the connect timed out): the stop ended it.
  EXPECT_EQ(r.rc, 130) << r.err;
  EXPECT_NE(r.err.find("stopped by a signal"), std::string::npos) << r.err;
}

TEST(CliPort, AnotherHolderMakesThePortBusy) {
  sim::VirtualReader reader;
  ASSERT_TRUE(reader.Start());
  // Keeps the port open while uhfctl tries it. Being busy shares status 3 with a missing port, so
  // the text has to tell them apart.
  TSerial holder;
  ASSERT_TRUE(holder.Open(reader.SlavePath(), 9600));
  const auto r = RunCli({"--port", reader.SlavePath(), "identify"});
  EXPECT_EQ(r.rc, 3);
  EXPECT_NE(r.err.find("in use"), std::string::npos) << r.err;
}

TEST_F(CliReaderTest, BadLinesSendNothing) {
  // Several rows sit just past a limit: 65536 is one more than 16 bits hold, and 10000 has five
  // digits for the four places of nnnn. Others are well formed alone but wrong together, such as
  // --once with --watch.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"params"},
      {"params", "fetch"},
      {"identify", "extra"},
      {"--address", "70000", "identify"},
      {"--timeout", "0", "identify"},
      {"--timeout"},
      {"--bogus", "identify"},
      {"epc", "--verify"},
      {"--json", "params", "get"},  // a command's option before the command
      {"read", "flash", "0", "2"},
      {"read", "user", "0", "0"},
      {"read", "user", "x", "2"},
      {"write", "user", "0", "0A0"},     // not whole bytes
      {"write", "user", "0", "0A0B0C"},  // not whole words
      {"write", "user", "0", "zz"},
      {"write-epc", "E200"},
      {"set-address", "65536"},
      {"set-address", "-1"},
      {"params", "set", "power=31"},
      {"params", "set", "power=20", "power=21"},
      {"params", "set", "colour=red"},
      {"params", "set", "fixed_channel_mhz=860.25"},
      {"params", "set", "hop_channels_mhz=902.5,907"},
      {"params", "set", "/nonexistent/params.json"},
      {"params", "defaults", "--save=yes"},
      {"inventory", "--once", "--watch"},
      {"inventory", "--csv", "--json"},
      {"inventory", "--interval", "soon"},
      {"inventory", "--rounds", "0"},
      {"encode", "--from", "1"},
      {"encode", "--from", "1", "--template", "E2801160000000000000"},
      {"encode", "--from", "1", "--template", "E28011600000000000nnxxxx"},
      {"encode", "--from", "10000", "--template", "E2801160000000000000nnnn"},
      {"encode", "--from", "1", "--template", "G2801160000000000000nnnn"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    SCOPED_TRACE(shown);
    const auto r = Cli(args);
    EXPECT_EQ(r.rc, 2);
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("uhfctl: ", 0), 0u);
  }
  // Bad JSON on stdin, strictly parsed.
  for (const std::string json :
       {"{\"power\": 20,}", "{\"power\": 20} x", "[1]", "{\"power\": \"20\"}", "{\"buzzer\": 1}",
        "{\"power\": 20, \"power\": 21}"}) {
    // The trailing comma, the text after the object and the repeated name break the JSON rules.
    // The array, the quoted power and the numeric buzzer are sound JSON of the wrong type for
    // parameters. Both kinds end with 2.
    SCOPED_TRACE(json);
    const auto r = Cli({"params", "set", "-"}, json);
    EXPECT_EQ(r.rc, 2);
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
  }
  // One check after both loops covers every line above: a single frame from any of them fails it.
  EXPECT_TRUE(reader.ReceivedFrames().empty());
}

TEST_F(CliReaderTest, HelpAndVersionSendNothing) {
  // The first element is spelt out as a vector because bare brace lists alone give the compiler no
  // type to deduce.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                               {"help"},
                                               {"inventory", "--help"},
                                               {"help", "encode"},
                                               {"params", "set", "--help"},
                                               {"--version"},
                                               {"-h", "identify"},
                                               // help, whatever the values given
                                               {"inventory", "--rounds", "0", "--help"}}) {
    const auto r = Cli(args);
    EXPECT_EQ(r.rc, 0);
    EXPECT_FALSE(r.out.empty());
    // Help that was asked for is a result, so it goes to stdout with status 0 and leaves stderr
    // empty.
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(Cli({"encode", "--help"}).out.rfind("Usage: uhfctl [OPTIONS] encode --from N", 0), 0u);
  EXPECT_EQ(Cli({"--version"}).out.rfind("uhfctl ", 0), 0u);
  EXPECT_TRUE(reader.ReceivedFrames().empty());
}

}  // namespace

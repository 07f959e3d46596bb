// SPDX-License-Identifier: Apache-2.0
// What "params set" reads: bounded input from files, FIFOs and stdin, and
// everything "params get" prints taken back, odd reader values included.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cli_fixture.h"

namespace {

// Runs "params set" on accepted, oversized, endless and piped input, then checks the exit status,
// the message and what the reader holds or has received. CliParamsInputTest adds a scratch folder
// to CliReaderTest for its files and FIFOs; the later tests need no files and use CliReaderTest
// directly. kLimit is the largest input accepted, 65,536 bytes, and refusal is tried from one byte
// beyond it.
constexpr std::size_t kLimit = 64 * 1024;

class CliParamsInputTest : public CliReaderTest {
 protected:
  // mkdtemp fills in the X's in place, so name must be a writable array, not a string literal.
  std::filesystem::path dir = [] {
    char name[] = "/tmp/uhfctl-params-XXXXXX";
    return std::filesystem::path(::mkdtemp(name));
  }();
  ~CliParamsInputTest() override { std::filesystem::remove_all(dir); }

  // {"power": 7} padded with blanks to size bytes.
  static std::string Padded(std::size_t size) {
    std::string text = "{\"power\": 7}";
    // The object takes 12 bytes, so at kLimit 65,524 blanks follow. They leave the JSON valid, so
    // only the size can cause a refusal.
    text.resize(size, ' ');
    return text;
  }
  std::string File(const std::string& name, const std::string& text) {
    const auto path = dir / name;
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
};

TEST_F(CliParamsInputTest, InputOverSixtyFourKibIsRefusedUnsent) {
  auto r = Cli({"params", "set", File("at-limit.json", Padded(kLimit))});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(reader.Parameters()[0], 7);
  // Drops the accepted run's frames, so the empty list checked at the end speaks for the refused
  // runs alone.
  reader.ClearReceived();

  // /dev/zero has no end, so reading must stop once past the limit instead of waiting for end of
  // file.
  for (const std::string& source :
       {File("over-limit.json", Padded(kLimit + 1)), std::string("/dev/zero")}) {
    SCOPED_TRACE(source);
    r = Cli({"params", "set", source});
    EXPECT_EQ(r.rc, 2);
    EXPECT_NE(r.err.find("holds more than 64 KiB"), std::string::npos) << r.err;
  }
  r = Cli({"params", "set", "-"}, Padded(kLimit + 1));
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(r.err.find("standard input"), std::string::npos) << r.err;
  EXPECT_TRUE(reader.ReceivedFrames().empty());
}

TEST_F(CliParamsInputTest, FifosAreReadWithinTheLimit) {
  ::signal(SIGPIPE, SIG_IGN);  // the endless writer below sees the FIFO close
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const bool endless : {false, true}) {
    SCOPED_TRACE(endless);
    // Opening a FIFO for writing blocks until its other end is opened, so the writer needs a
    // thread of its own.
    std::thread writer([&] {
      const int fd = ::open(fifo.c_str(), O_WRONLY);
      const std::string text = endless ? std::string(4096, ' ') : "{\"power\": 9}";
      do {
        // With SIGPIPE ignored, writing to the closed FIFO returns -1. That is the endless
        // writer's only way out, and join waits for it.
        if (::write(fd, text.data(), text.size()) < 0) break;
      } while (endless);
      ::close(fd);
    });
    const auto r = Cli({"params", "set", fifo});
    writer.join();
    if (endless) {
      EXPECT_EQ(r.rc, 2);
      EXPECT_NE(r.err.find("holds more than 64 KiB"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.rc, 0) << r.err;
      EXPECT_EQ(reader.Parameters()[0], 9);
    }
  }
}

// A reader holding a channel byte past 960 MHz: "params get" prints it as
// byte:N with a note, and the whole output goes back in, as text and JSON.
TEST_F(CliReaderTest, ParametersGetOutputIsTakenBackWithOddChannels) {
  ASSERT_EQ(Cli({"params", "set", "fixed_channel_mhz=byte:230",
                 "hop_channels_mhz=902.5,byte:255,911.5,915.5,920,925.5"})
                .rc,
            0);
  const auto held = reader.Parameters();
  EXPECT_EQ(held[2], 230);
  EXPECT_EQ(held[4], 255);

  auto r = Cli({"params", "get"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("fixed_channel_mhz=byte:230\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("fixed_channel_mhz: the reader holds byte 230"), std::string::npos) << r.err;
  std::vector<std::string> args{"params", "set"};
  for (const auto& line : Lines(r.out)) args.push_back(line);
  // Moves the channel to 900 MHz, byte 79, so the comparison below holds only if the printed lines
  // bring byte 230 back.
  ASSERT_EQ(Cli({"params", "set", "power=3", "fixed_channel_mhz=900"}).rc, 0);
  r = Cli(args);
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(reader.Parameters(), held);

  r = Cli({"params", "get", "--json"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("\"fixed_channel_mhz\": \"byte:230\""), std::string::npos) << r.out;
  ASSERT_EQ(Cli({"params", "set", "power=3", "fixed_channel_mhz=900"}).rc, 0);
  r = Cli({"params", "set", "-"}, r.out);
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(reader.Parameters(), held);
}

// As text, an empty list is refused before anything is sent; as JSON, [] is accepted and clears
// byte 17.
TEST_F(CliReaderTest, AnEmptyAntennaListSendsNothing) {
  auto r = Cli({"params", "set", "antennas="});
  EXPECT_EQ(r.rc, 2);
  EXPECT_TRUE(reader.ReceivedFrames().empty());
  r = Cli({"params", "set", "-"}, "{\"antennas\": []}");
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(reader.Parameters()[17], 0);
}

}  // namespace

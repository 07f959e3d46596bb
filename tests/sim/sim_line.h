// SPDX-License-Identifier: Apache-2.0
#pragma once
// A client's end of the virtual reader's line, opened as any client would
// (the slave path in raw mode, or port::Open("sim")), exact bytes in and out.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/hex_bytes.h"
#include "port/port.h"
#include "sim/virtual_reader.h"
#include "wire/checksum.h"

namespace simtest {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// "7C 01 00" -> bytes.
inline Bytes Hex(const std::string& text) { return testhex::Bytes(text); }

inline Bytes WithChecksum(Bytes bytes) {
  bytes.push_back(FrameChecksum(bytes.data(), static_cast<int>(bytes.size())));
  return bytes;
}

inline std::string ToHex(const Bytes& bytes) { return sim::HexLine("", bytes); }

inline int OpenRaw(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fd;
  termios tio{};
  ::tcgetattr(fd, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(fd, TCSANOW, &tio);
  return fd;
}

inline sim::Options Unpaced() {
  sim::Options options;
  options.paced = false;
  return options;
}

// The 41-byte identification reply of a reader at `address`.
inline Bytes IdentReply(std::uint16_t address, const std::string& version = "V1.02") {
  Bytes reply(40, 0);
  reply[0] = 0xCC;
  reply[1] = address & 0xFF;
  reply[2] = address >> 8;
  reply[3] = 0x82;
  reply[5] = 34;
  for (int i = 0; i < 5; ++i) reply[25 + i] = version[i];
  char digits[8];
  std::snprintf(digits, sizeof digits, "%05u", unsigned{address});
  for (int i = 0; i < 5; ++i) reply[35 + i] = digits[i];
  return WithChecksum(reply);
}

const Bytes kIdentify = Hex("7C FF FF 82 32 00 D2");

// Up to n bytes from fd, stopping early when the line stays quiet for
// `quiet`.
inline Bytes ReadFd(int fd, std::size_t n, std::chrono::milliseconds quiet = 2000ms) {
  Bytes out;
  while (out.size() < n) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(quiet.count())) <= 0) break;
    std::uint8_t buffer[512];
    const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, n - out.size()));
    if (got <= 0) break;
    out.insert(out.end(), buffer, buffer + got);
  }
  return out;
}

// The same from a port's client end.
inline Bytes ReadPort(port::Port& client, std::size_t n, std::chrono::milliseconds quiet = 2000ms) {
  Bytes out;
  while (out.size() < n) {
    if (client.WaitReadable(static_cast<int>(quiet.count())) != port::WaitResult::Readable) break;
    std::uint8_t buffer[512];
    const int got =
        client.ReadNow(buffer, static_cast<int>(std::min(sizeof buffer, n - out.size())));
    if (got <= 0) break;
    out.insert(out.end(), buffer, buffer + got);
  }
  return out;
}

// How the test reaches the reader: a pseudo-terminal opened raw by its
// slave path, or the in-process line port::Open("sim") hands out.
enum class Transport { Pty, InProcess };

// A started reader and a client on its line. A fixture that needs other
// reader options or the in-process line overrides ReaderOptions() or
// LineTransport().
class SimLine : public ::testing::Test {
 protected:
  virtual sim::Options ReaderOptions() const { return Unpaced(); }
  virtual Transport LineTransport() const { return Transport::Pty; }

  void SetUp() override { Open(ReaderOptions(), LineTransport()); }
  void TearDown() override {
    if (fd_ >= 0) ::close(fd_);
    client_.reset();
    reader_.reset();
  }

  void Open(sim::Options options, Transport transport) {
    reader_ = std::make_unique<sim::VirtualReader>(options);
    if (transport == Transport::InProcess) {
      ASSERT_TRUE(reader_->StartInProcess());
      port::OpenError error;
      client_ = port::Open("sim", 9600, &error);
      ASSERT_TRUE(client_) << port::Describe(error);
    } else {
      ASSERT_TRUE(reader_->Start());
      fd_ = OpenRaw(reader_->SlavePath());
      ASSERT_GE(fd_, 0);
    }
  }

  // The reader counts a reply (and stamps its end) once its last write has
  // returned, which can be just after the test has read the bytes.
  void WaitForReplies(std::uint64_t n) {
    for (int i = 0; i < 1000 && reader_->RepliesSent() < n; ++i) std::this_thread::sleep_for(2ms);
  }

  void Send(const Bytes& bytes) {
    const int n = static_cast<int>(bytes.size());
    if (client_) {
      ASSERT_EQ(client_->Write(bytes.data(), n, 1000), n);
    } else {
      ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(n));
    }
  }

  // Up to n bytes, stopping early when the line stays quiet for `quiet`.
  Bytes Read(std::size_t n, std::chrono::milliseconds quiet = 2000ms) {
    return client_ ? ReadPort(*client_, n, quiet) : ReadFd(fd_, n, quiet);
  }

  // One whole reply, its size taken from its own header: L + 7 bytes, or
  // for an inventory 7 + N * R + 1.
  Bytes ReadReply() {
    Bytes reply = Read(6);
    if (reply.size() < 6) return reply;
    std::size_t rest = reply[5] + 1;
    if (reply[3] == 0x11) {
      const Bytes r = Read(1);
      reply.insert(reply.end(), r.begin(), r.end());
      rest = r.empty() ? 0 : reply[5] * r[0] + 1;
    }
    const Bytes tail = Read(rest);
    reply.insert(reply.end(), tail.begin(), tail.end());
    return reply;
  }

  Bytes Exchange(const Bytes& frame) {
    Send(frame);
    return ReadReply();
  }

  // Proves that nothing was answered before: a probe goes out and its reply
  // must be the very next bytes on the line, with nothing after it.
  void ExpectOnlyProbeAnswered(std::uint16_t address = 1) {
    Send(kIdentify);
    EXPECT_EQ(ToHex(Read(41)), ToHex(IdentReply(address)));
    EXPECT_TRUE(Read(1, 50ms).empty());
  }

  std::unique_ptr<sim::VirtualReader> reader_;
  int fd_ = -1;                         // the pseudo-terminal client
  std::unique_ptr<port::Port> client_;  // the in-process client
};

class InProcessSimLine : public SimLine {
 protected:
  Transport LineTransport() const override { return Transport::InProcess; }
};

}  // namespace simtest

// SPDX-License-Identifier: Apache-2.0
#include "port/net_port.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <vector>

#include "port/net_socket.h"
#include "port/telnet_codec.h"

namespace port {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kTcpScheme[] = "tcp://";
constexpr char kRfc2217Scheme[] = "rfc2217://";
// After the last setting before SET-CONTROL is acknowledged, how long a
// server that never acknowledges SET-CONTROL is waited for.
constexpr auto kControlGrace = std::chrono::milliseconds(500);
constexpr int kSendLimitMs = 1000;

bool StartsWith(const std::string& text, const char* head) { return text.rfind(head, 0) == 0; }

int MsUntil(Clock::time_point t) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

class NetPort final : public Port {
 public:
  NetPort(std::unique_ptr<net::Socket> socket, bool telnet)
      : socket_(std::move(socket)), telnet_(telnet), note_(kNetworkLineNote) {}

  int Write(const std::uint8_t* bytes, int count, int timeoutMs) override {
    if (count <= 0) return 0;
    if (!telnet_) return SendRaw(bytes, count, timeoutMs);
    const auto escaped = telnet::EscapeData(bytes, count);
    const int sent = SendRaw(escaped.data(), static_cast<int>(escaped.size()), timeoutMs);
    if (sent == static_cast<int>(escaped.size())) return count;
    // The data bytes whose escaped form went out whole.
    int whole = 0;
    for (int at = 0; whole < count; ++whole) {
      at += bytes[whole] == telnet::kIac ? 2 : 1;
      if (at > sent) break;
    }
    return whole;
  }

  int InQueue() override {
    Pump();
    std::lock_guard lock(mutex_);
    return static_cast<int>(data_.size());
  }

  int ReadNow(std::uint8_t* buffer, int max) override {
    Pump();
    std::lock_guard lock(mutex_);
    const int n = std::min<int>(max, static_cast<int>(data_.size()));
    std::copy_n(data_.begin(), n, buffer);
    data_.erase(data_.begin(), data_.begin() + n);
    return n;
  }

  void PurgeInput() override {
    Pump();
    {
      std::lock_guard lock(mutex_);
      data_.clear();
    }
    // What the server has taken from the serial line but not yet sent goes
    // too; it acts on it before the next command, which follows in order.
    if (telnet_) {
      const auto purge = telnet::ComPortCommand(telnet::kPurgeData, {telnet::kPurgeServerReceive});
      SendRaw(purge.data(), static_cast<int>(purge.size()), kSendLimitMs);
    }
  }

  WaitResult WaitReadable(int timeoutMs) override {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      Pump();
      {
        std::lock_guard lock(mutex_);
        if (!data_.empty()) return WaitResult::Readable;
      }
      if (hungUp_) return WaitResult::HungUp;
      const int left = MsUntil(deadline);
      if (left <= 0) return WaitResult::TimedOut;
      // Option traffic wakes this too; the loop then waits on.
      socket_->WaitReadable(left);
    }
  }

  bool HungUp() const override { return hungUp_; }
  std::string Note() const override {
    std::lock_guard lock(mutex_);
    return note_;
  }

  // RFC 2217: sends the opening and waits for the server's answers until
  // deadline. None on success.
  OpenFailure SetUpLine(std::uint32_t baud, Clock::time_point deadline) {
    const auto opening = telnet::Opening(baud);
    if (SendRaw(opening.data(), static_cast<int>(opening.size()), MsUntil(deadline)) !=
        static_cast<int>(opening.size()))
      return OpenFailure::TimedOut;
    std::optional<Clock::time_point> controlDeadline;
    for (;;) {
      Pump();
      bool settingsDone = false, controlDone = false, refused = false;
      {
        std::lock_guard lock(mutex_);
        refused = decoder_.ComPortRefused();
        settingsDone = decoder_.Acknowledged(telnet::kSetBaudRate) &&
                       decoder_.Acknowledged(telnet::kSetDataSize) &&
                       decoder_.Acknowledged(telnet::kSetParity) &&
                       decoder_.Acknowledged(telnet::kSetStopSize);
        controlDone = decoder_.Acknowledged(telnet::kSetControl);
      }
      if (refused) return OpenFailure::NotRfc2217;
      if (hungUp_) return OpenFailure::Other;
      if (settingsDone && controlDone) return OpenFailure::None;
      if (settingsDone && !controlDeadline)
        controlDeadline = std::min(deadline, Clock::now() + kControlGrace);
      if (controlDeadline && Clock::now() >= *controlDeadline) {
        // Some servers will not touch the modem lines of their port; the
        // reader does not need them.
        std::lock_guard lock(mutex_);
        note_ += "; the server did not acknowledge SET-CONTROL (DTR, flow control)";
        return OpenFailure::None;
      }
      const int left = MsUntil(controlDeadline ? *controlDeadline : deadline);
      if (left <= 0 && !controlDeadline) return OpenFailure::NotRfc2217;
      socket_->WaitReadable(left);
    }
  }

 private:
  int SendRaw(const std::uint8_t* bytes, int count, int timeoutMs) {
    std::lock_guard lock(sendMutex_);
    return socket_->Send(bytes, count, timeoutMs);
  }

  // Takes in what has arrived; answers the server's option requests.
  void Pump() {
    std::vector<std::uint8_t> answer;
    {
      std::lock_guard lock(mutex_);
      std::uint8_t chunk[4096];
      for (;;) {
        const int n = socket_->ReceiveNow(chunk, sizeof chunk);
        if (n < 0) hungUp_ = true;
        if (n <= 0) break;
        if (telnet_) {
          decoded_.clear();
          decoder_.Feed(chunk, n, &decoded_, &answer);
          data_.insert(data_.end(), decoded_.begin(), decoded_.end());
        } else {
          data_.insert(data_.end(), chunk, chunk + n);
        }
      }
    }
    if (!answer.empty()) SendRaw(answer.data(), static_cast<int>(answer.size()), kSendLimitMs);
  }

  const std::unique_ptr<net::Socket> socket_;
  const bool telnet_;
  std::mutex sendMutex_;      // one sender at a time: Write and option answers
  mutable std::mutex mutex_;  // below: the receiving side
  telnet::Decoder decoder_;
  std::vector<std::uint8_t> decoded_;
  std::deque<std::uint8_t> data_;
  std::string note_;
  std::atomic<bool> hungUp_{false};
};

}  // namespace

bool IsNetworkName(const std::string& name) {
  return StartsWith(name, kTcpScheme) || StartsWith(name, kRfc2217Scheme);
}

std::optional<NetworkAddress> ParseNetworkName(const std::string& name) {
  NetworkAddress a;
  std::string rest;
  if (StartsWith(name, kTcpScheme)) {
    rest = name.substr(sizeof kTcpScheme - 1);
  } else if (StartsWith(name, kRfc2217Scheme)) {
    a.rfc2217 = true;
    rest = name.substr(sizeof kRfc2217Scheme - 1);
  } else {
    return std::nullopt;
  }
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  std::size_t colon;
  if (!rest.empty() && rest[0] == '[') {
    const auto close = rest.find(']');
    if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
      return std::nullopt;
    a.host = rest.substr(1, close - 1);
    colon = close + 1;
  } else {
    colon = rest.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    a.host = rest.substr(0, colon);
    if (a.host.find(':') != std::string::npos) return std::nullopt;  // IPv6 needs brackets
  }
  a.port = rest.substr(colon + 1);
  if (a.host.empty() || a.port.empty() || a.port.size() > 5) return std::nullopt;
  if (a.host.find_first_of("/ \t") != std::string::npos) return std::nullopt;
  if (!std::all_of(a.port.begin(), a.port.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const int number = std::stoi(a.port);
  if (number < 1 || number > 65535) return std::nullopt;
  a.port = std::to_string(number);
  return a;
}

std::string NetworkName(const NetworkAddress& a) {
  const bool v6 = a.host.find(':') != std::string::npos;
  return std::string(a.rfc2217 ? kRfc2217Scheme : kTcpScheme) + (v6 ? "[" : "") + a.host +
         (v6 ? "]" : "") + ":" + a.port;
}

std::unique_ptr<Port> OpenNetwork(const std::string& name, int baud, OpenError* error) {
  OpenError ignored;
  OpenError& e = error ? *error : ignored;
  e = OpenError{};
  e.path = name;
  const auto address = ParseNetworkName(name);
  if (!address) {
    e.failure = OpenFailure::NotFound;
    return nullptr;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(kConnectLimitMs);
  auto socket =
      net::Connect(address->host, address->port, kConnectLimitMs, &e.failure, &e.systemCode);
  if (!socket) return nullptr;
  auto port = std::make_unique<NetPort>(std::move(socket), address->rfc2217);
  if (address->rfc2217) {
    e.failure = port->SetUpLine(static_cast<std::uint32_t>(baud), deadline);
    if (e.failure != OpenFailure::None) return nullptr;
  }
  return port;
}

std::unique_ptr<Port> SocketPort(std::unique_ptr<net::Socket> socket) {
  return std::make_unique<NetPort>(std::move(socket), false);
}

}  // namespace port

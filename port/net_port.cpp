// SPDX-License-Identifier: Apache-2.0
#include "port/net_port.h"

#include <algorithm>
#include <atomic>
#include <cctype>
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
// The most received data held for the reader; once full, the socket is not
// read on, so a peer that floods meets TCP's own flow control instead of
// filling memory. Far more than the longest reply.
constexpr std::size_t kQueueLimit = 256 * 1024;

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
    if (max <= 0) return 0;
    Pump();
    std::lock_guard lock(mutex_);
    const std::size_t n = std::min(static_cast<std::size_t>(max), data_.size());
    std::copy_n(data_.begin(), n, buffer);
    data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(n));
    return static_cast<int>(n);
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

  WaitResult WaitReadable(int timeoutMs) override { return WaitForBytes(1, timeoutMs); }

  // Counted here, so the receiving thread is woken once for them (this
  // one wakes for every segment).
  WaitResult WaitForBytes(int count, int timeoutMs) override {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      Pump();
      std::size_t queued = 0;
      {
        std::lock_guard lock(mutex_);
        queued = data_.size();
      }
      if (queued >= static_cast<std::size_t>(std::max(count, 1))) return WaitResult::Readable;
      if (hungUp_) return queued > 0 ? WaitResult::Readable : WaitResult::HungUp;
      const int left = MsUntil(deadline);
      if (left <= 0) return queued > 0 ? WaitResult::Readable : WaitResult::TimedOut;
      // Option traffic wakes this too; the loop then waits on.
      socket_->WaitReadable(left);
    }
  }

  bool HungUp() const override { return hungUp_; }
  std::string Farewell() const override {
    std::lock_guard lock(mutex_);
    return farewell_;
  }
  // Between exchanges nobody reads: the far end's FIN or RST (or keep-alive
  // giving up) is looked for directly, as data may wait unread before it.
  bool CheckLine() override {
    Pump();
    if (!hungUp_ && socket_->Broken()) hungUp_ = true;
    return !hungUp_;
  }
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
      {
        // Data before the line is set up belongs to no exchange; dropping it
        // keeps the answers to the options coming under a flood.
        std::lock_guard lock(mutex_);
        data_.clear();
      }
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

  // Takes in what has arrived, up to the queue's limit; answers the
  // server's option requests. Reads at most kQueueLimit raw bytes a call,
  // so it returns under a peer that sends without pause.
  void Pump() {
    std::vector<std::uint8_t> answer;
    {
      std::lock_guard lock(mutex_);
      std::uint8_t chunk[4096];
      for (std::size_t taken = 0; taken < kQueueLimit && data_.size() < kQueueLimit;) {
        const int n = socket_->ReceiveNow(
            chunk, static_cast<int>(std::min(sizeof chunk, kQueueLimit - data_.size())));
        if (n < 0 && !hungUp_) {
          hungUp_ = true;
          farewell_ = TextLine(recent_);
        }
        if (n <= 0) break;
        taken += static_cast<std::size_t>(n);
        if (telnet_) {
          decoded_.clear();
          decoder_.Feed(chunk, n, &decoded_, &answer);
          data_.insert(data_.end(), decoded_.begin(), decoded_.end());
          Remember(decoded_.data(), static_cast<int>(decoded_.size()));
        } else {
          data_.insert(data_.end(), chunk, chunk + n);
          Remember(chunk, n);
        }
      }
    }
    if (!answer.empty()) SendRaw(answer.data(), static_cast<int>(answer.size()), kSendLimitMs);
  }

  // Keeps the last kRecentBytes received, for the far end's farewell.
  void Remember(const std::uint8_t* bytes, int n) {
    recent_.insert(recent_.end(), bytes, bytes + n);
    if (recent_.size() > kRecentBytes)
      recent_.erase(recent_.begin(),
                    recent_.begin() + static_cast<std::ptrdiff_t>(recent_.size() - kRecentBytes));
  }

  // The last line of bytes when it is plain text ending in a line break;
  // empty otherwise (a reply cut off, noise).
  static std::string TextLine(const std::vector<std::uint8_t>& bytes) {
    std::string text(bytes.begin(), bytes.end());
    if (text.empty() || text.back() != '\n') return {};
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const auto start = text.find_last_of("\r\n");
    if (start != std::string::npos) text.erase(0, start + 1);
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
      return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
    return plain ? text : std::string();
  }

  static constexpr std::size_t kRecentBytes = 160;
  const std::unique_ptr<net::Socket> socket_;
  const bool telnet_;
  std::mutex sendMutex_;      // one sender at a time: Write and option answers
  mutable std::mutex mutex_;  // below: the receiving side
  telnet::Decoder decoder_;
  std::vector<std::uint8_t> decoded_;
  std::deque<std::uint8_t> data_;
  std::string note_;
  std::vector<std::uint8_t> recent_;
  std::string farewell_;
  std::atomic<bool> hungUp_{false};
};

}  // namespace

namespace {

// The scheme of a network name, lowercase, with its "://"; empty for other
// names. pyserial's "socket://" is the same as "tcp://".
std::string Scheme(const std::string& name) {
  const auto end = name.find("://");
  if (end == std::string::npos) return {};
  std::string scheme = name.substr(0, end + 3);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme == "socket://") return kTcpScheme;
  return scheme == kTcpScheme || scheme == kRfc2217Scheme ? scheme : std::string();
}

// The parts of a network name, or what is wrong with it in *problem.
std::optional<NetworkAddress> Parse(const std::string& name, std::string* problem) {
  NetworkAddress a;
  const std::string scheme = Scheme(name);
  if (scheme.empty()) {
    *problem = "not a network name (tcp://HOST:PORT or rfc2217://HOST:PORT)";
    return std::nullopt;
  }
  a.rfc2217 = scheme == kRfc2217Scheme;
  std::string rest = name.substr(name.find("://") + 3);
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  std::size_t colon = std::string::npos;
  if (!rest.empty() && rest[0] == '[') {
    const auto close = rest.find(']');
    if (close == std::string::npos) {
      *problem = "unclosed [ around the host";
      return std::nullopt;
    }
    a.host = rest.substr(1, close - 1);
    if (close + 1 < rest.size() && rest[close + 1] == ':')
      colon = close + 1;
    else if (close + 1 < rest.size()) {
      *problem = "text after the host's ]";
      return std::nullopt;
    }
  } else {
    colon = rest.rfind(':');
    a.host = rest.substr(0, colon);
    if (a.host.find(':') != std::string::npos) {
      *problem = "an IPv6 host needs brackets ([::1]:PORT)";
      return std::nullopt;
    }
  }
  if (a.host.empty() || a.host.find_first_of("/ \t") != std::string::npos) {
    *problem = "missing host";
    return std::nullopt;
  }
  if (colon == std::string::npos || colon + 1 >= rest.size()) {
    *problem = "missing port (HOST:PORT, PORT 1 to 65535)";
    return std::nullopt;
  }
  a.port = rest.substr(colon + 1);
  if (!std::all_of(a.port.begin(), a.port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    *problem = "port '" + a.port + "' is not a number (1 to 65535)";
    return std::nullopt;
  }
  const auto digits = a.port.find_first_not_of('0');
  if (digits == std::string::npos || a.port.size() - digits > 5 ||
      std::stoi(a.port.substr(digits)) > 65535) {
    *problem = "port " + a.port + " outside 1 to 65535";
    return std::nullopt;
  }
  a.port = std::to_string(std::stoi(a.port.substr(digits)));
  return a;
}

}  // namespace

bool IsNetworkName(const std::string& name) { return !Scheme(name).empty(); }

std::optional<NetworkAddress> ParseNetworkName(const std::string& name) {
  std::string problem;
  return Parse(name, &problem);
}

std::string NetworkNameProblem(const std::string& name) {
  std::string problem;
  Parse(name, &problem);
  return problem;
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
    e.failure = OpenFailure::BadNetworkName;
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

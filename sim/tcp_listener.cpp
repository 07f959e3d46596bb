// SPDX-License-Identifier: Apache-2.0
#include "sim/tcp_listener.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "port/net_port.h"
#include "port/net_socket.h"

namespace sim {
namespace {

// Accepts TCP connections on a thread of its own and offers each to the attach callback, which
// takes or refuses it. Listen must succeed first, since it opens the socket that AcceptLoop polls;
// Start then stores the callbacks and launches the loop, and Stop ends it and closes the socket.
// Each connection is handed over inside an IdleLimitedLine, which reports a hang-up once the
// client has sent nothing for the limit.
constexpr int kAcceptLookMs = 100;  // how soon Stop() is noticed
constexpr char kBusyText[] = "uhfsim: the virtual reader has a client already\r\n";

std::string AddressText(const sockaddr_storage& a) {
  char host[INET6_ADDRSTRLEN] = {};
  char port[8] = {};
  ::getnameinfo(reinterpret_cast<const sockaddr*>(&a), sizeof a, host, sizeof host, port,
                sizeof port, NI_NUMERICHOST | NI_NUMERICSERV);
  port::NetworkAddress n;
  n.host = host;
  n.port = port;
  // A colon in the host means IPv6, which needs brackets to set the port apart, as in [::1]:4001.
  return n.host.find(':') != std::string::npos ? "[" + n.host + "]:" + n.port
                                               : n.host + ":" + n.port;
}

bool IsWildcard(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET)
    return reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr == htonl(INADDR_ANY);
  if (a.ss_family == AF_INET6)
    return IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr);
  return false;
}

// A client's line that hangs up once the client has been silent for the
// idle limit: a client that connects and says nothing does not hold the
// one-client reader for ever.
class IdleLimitedLine final : public port::Port {
 public:
  using Clock = std::chrono::steady_clock;
  IdleLimitedLine(std::unique_ptr<port::Port> line, int limitMs, std::function<void()> onLetGo)
      : line_(std::move(line)),
        limit_(std::chrono::milliseconds(limitMs)),
        onLetGo_(std::move(onLetGo)),
        last_(Clock::now().time_since_epoch().count()) {}

  // Writing does not restart the idle clock, so bytes sent to a silent client do not keep it
  // connected.
  int Write(const std::uint8_t* bytes, int count, int timeoutMs) override {
    return line_->Write(bytes, count, timeoutMs);
  }
  int InQueue() override { return line_->InQueue(); }
  int ReadNow(std::uint8_t* buffer, int max) override {
    const int n = line_->ReadNow(buffer, max);
    if (n > 0) last_ = Clock::now().time_since_epoch().count();
    return n;
  }
  void PurgeInput() override { line_->PurgeInput(); }
  port::WaitResult WaitReadable(int timeoutMs) override {
    if (LetGo()) return port::WaitResult::HungUp;
    // The wait is cut to the idle time left: with 10 ms left and a timeout of 20, it waits 10. The
    // lower bound of 1 covers a remainder rounded down to 0. timeoutMs must be at least 1, as
    // std::clamp needs ordered bounds.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          Clock::time_point(Clock::duration(last_.load())) + limit_ - Clock::now())
                          .count();
    return line_->WaitReadable(static_cast<int>(std::clamp<long long>(left, 1, timeoutMs)));
  }
  // VirtualReader::AttachClient asks this from the accepting thread while the serving thread
  // reads, hence the atomic last_.
  bool HungUp() const override {
    return line_->HungUp() ||
           Clock::now() - Clock::time_point(Clock::duration(last_.load())) >= limit_;
  }

 private:
  bool LetGo() {
    if (!HungUp()) return false;
    // The callback is for idle clients, not for a line that hung up by itself; the exchange makes
    // it run at most once.
    if (!line_->HungUp() && !toldLetGo_.exchange(true) && onLetGo_) onLetGo_();
    return true;
  }

  const std::unique_ptr<port::Port> line_;
  const Clock::duration limit_;
  const std::function<void()> onLetGo_;
  std::atomic<Clock::rep> last_;
  std::atomic<bool> toldLetGo_{false};
};

}  // namespace

std::optional<ListenAddress> ParseListenAddress(const std::string& text) {
  ListenAddress a;
  std::string port = text;
  // The last colon splits host from port. A bare "4001" keeps the default host, "[::1]:4001" gives
  // ::1, and ":4001" is refused for its empty host.
  if (const auto colon = text.rfind(':'); colon != std::string::npos) {
    std::string host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
      host = host.substr(1, host.size() - 2);
    else if (host.find(':') != std::string::npos)
      return std::nullopt;  // IPv6 needs brackets
    if (host.empty()) return std::nullopt;
    a.host = host;
  }
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  if (std::stoi(port) > 65535) return std::nullopt;
  // At most five digits remain, so stoi cannot overflow; the round trip drops leading zeros,
  // turning "00080" into "80".
  a.port = std::to_string(std::stoi(port));
  return a;
}

bool TcpListener::Listen(const ListenAddress& address, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (const int r = ::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found)) {
    *error = address.host + ": " + ::gai_strerror(r);
    return false;
  }
  int err = 0;
  // A name can resolve to several addresses: the first that binds and listens wins, and err keeps
  // the latest failure for the message.
  for (const addrinfo* a = found; a && fd_ < 0; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      err = errno;
      continue;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 4) == 0) {
      fd_ = fd;
    } else {
      // Saved before close, which may change errno.
      err = errno;
      ::close(fd);
    }
  }
  ::freeaddrinfo(found);
  if (fd_ < 0) {
    *error = address.host + ":" + address.port + ": " + std::strerror(err);
    return false;
  }
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &len);
  name_ = "tcp://" + AddressText(bound);
  allInterfaces_ = IsWildcard(bound);
  return true;
}

std::string TcpListener::Name() const { return name_; }

void TcpListener::Start(Attach attach, Note note) {
  // The callbacks must be in place before the thread starts, as AcceptLoop uses them without a
  // lock.
  attach_ = std::move(attach);
  note_ = std::move(note);
  stop_ = false;
  thread_ = std::thread([this] { AcceptLoop(); });
}

void TcpListener::Stop() {
  stop_ = true;
  // Joined before the socket is closed, so the loop never polls a closed descriptor. A second
  // Stop, as from the destructor, finds nothing left to do.
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TcpListener::AcceptLoop() {
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, kAcceptLookMs) <= 0) continue;
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    const int client = ::accept4(fd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    if (client < 0) continue;
    const std::string who = AddressText(peer);
    // A refused line is closed by the reader's side: keep a way to answer.
    const int spare = ::dup(client);
    // Whole seconds for the message: 1500 ms reads as 1 s, and a limit under 1000 ms gives 0 and
    // the words "too long".
    const int limitS = idleLimitMs_ / 1000;
    // The callback outlives this pass, so it copies who and limitS. It also uses the listener's
    // note_, so the listener must outlive the line, and note_ can be called from the thread that
    // serves the line.
    auto line = std::make_unique<IdleLimitedLine>(
        port::SocketPort(port::net::Adopt(client)), idleLimitMs_, [this, who, limitS] {
          if (note_)
            note_("client " + who + " let go: silent for " +
                  (limitS > 0 ? std::to_string(limitS) + " s" : "too long"));
        });
    if (attach_(std::move(line))) {
      if (note_) note_("client " + who + " connected");
    } else {
      // The flags keep a departed client from raising SIGPIPE and a full send buffer from blocking
      // the loop.
      if (spare >= 0)
        (void)::send(spare, kBusyText, sizeof kBusyText - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (note_) note_("client " + who + " refused: the reader has a client already");
    }
    // Needed for accepted clients too: an open duplicate would hold the connection's socket after
    // the reader closes its own descriptor.
    if (spare >= 0) ::close(spare);
  }
}

}  // namespace sim

// SPDX-License-Identifier: Apache-2.0
// Winsock under the network ports.
#include <winsock2.h>
#include <ws2tcpip.h>

// After winsock2.h: the keep-alive settings.
#include <mstcpip.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "port/net_socket.h"

namespace port::net {
namespace {

using Clock = std::chrono::steady_clock;

// Stops at 0 because WSAPoll waits without limit on a negative time-out. Part milliseconds are
// dropped, so 0.6 ms left counts as none.
int MsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Winsock is started once for the process, at the first connect.
bool StartWinsock() {
  // The static is initialised once even if several threads connect together, and a failed start is
  // remembered too: later calls return false without trying again.
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

// Works on Winsock's own codes, which are not the errno values of the same names. Unlisted ones
// become Other, and Describe then prints the code's system text.
OpenFailure FailureOfCode(int code) {
  switch (code) {
    case WSAECONNREFUSED: return OpenFailure::ConnectionRefused;
    case WSAEHOSTUNREACH:
    case WSAENETUNREACH:
    case WSAEHOSTDOWN:
    case WSAENETDOWN: return OpenFailure::NoRoute;
    case WSAETIMEDOUT: return OpenFailure::TimedOut;
    default: return OpenFailure::Other;
  }
}

// Waits up to ms for s to be ready for events (POLLRDNORM / POLLWRNORM);
// the events seen, 0 on time-out.
short Poll(SOCKET s, short events, int ms) {
  WSAPOLLFD p{};
  p.fd = s;
  p.events = events;
  // A failed WSAPoll gives 0 as well, so callers cannot tell it from a time-out.
  return ::WSAPoll(&p, 1, ms) > 0 ? p.revents : 0;
}

// Owns the SOCKET and closes it on destruction. ConnectOne has already made it non-blocking, and
// both Send and ReceiveNow depend on that.
class WinSocket final : public Socket {
 public:
  explicit WinSocket(SOCKET s) : s_(s) {}
  ~WinSocket() override { ::closesocket(s_); }

  // The deadline matters only once send would block: a timeoutMs of 0 still hands over what fits.
  // If 6 of 10 bytes are taken and no room follows in time, the result is 6.
  int Send(const std::uint8_t* bytes, int count, int timeoutMs) override {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int sent = 0;
    while (sent < count) {
      const int n = ::send(s_, reinterpret_cast<const char*>(bytes + sent), count - sent, 0);
      if (n > 0) {
        sent += n;
        continue;
      }
      if (n == SOCKET_ERROR && ::WSAGetLastError() != WSAEWOULDBLOCK) return sent;
      const int left = MsLeft(deadline);
      if (left <= 0) return sent;
      // When Poll gives 0 the loop goes round: send is tried once more, and its own error or the
      // deadline ends the call.
      if (Poll(s_, POLLWRNORM, left) & (POLLERR | POLLHUP | POLLNVAL)) return sent;
    }
    return sent;
  }

  // max must be above 0, since a zero-length read also returns 0 and would pass for a closed
  // connection.
  int ReceiveNow(std::uint8_t* buffer, int max) override {
    const int n = ::recv(s_, reinterpret_cast<char*>(buffer), max, 0);
    if (n > 0) return n;
    if (n == 0) return -1;  // the far end closed
    return ::WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
  }

  // Error and hang-up bits count as well as data, so a waiting caller wakes for a lost connection
  // and learns of it from ReceiveNow.
  bool WaitReadable(int timeoutMs) override { return Poll(s_, POLLRDNORM, timeoutMs) != 0; }

  // Waiting data sets only the read bit, which the mask drops, so unread input does not look like
  // a break.
  bool Broken() override { return (Poll(s_, POLLRDNORM, 0) & (POLLHUP | POLLERR | POLLNVAL)) != 0; }

 private:
  const SOCKET s_;
};

// getaddrinfo cannot be given a time limit: it runs on a thread of its
// own, and a look-up that outlasts the limit is left to finish alone.
struct LookUp {
  // Held by the look-up thread while it fills in the fields, and by Resolve while it tests
  // finished.
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  int status = 0;
  addrinfo* result = nullptr;
  // The last owner frees the list: Connect normally, or the look-up thread when Resolve gave up
  // first.
  ~LookUp() {
    if (result) ::freeaddrinfo(result);
  }
};

std::shared_ptr<LookUp> Resolve(const std::string& host, const std::string& service,
                                Clock::time_point deadline) {
  auto look = std::make_shared<LookUp>();
  // Everything is captured by value, because the thread may outlive the call and the caller's
  // strings.
  std::thread([look, host, service] {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* result = nullptr;
    const int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &result);
    std::lock_guard lock(look->mutex);
    look->status = status;
    look->result = result;
    look->finished = true;
    look->done.notify_all();
  }).detach();
  std::unique_lock lock(look->mutex);
  // Tests finished before sleeping, so an early answer is not lost. Null stands for time run out;
  // a failed look-up is returned with a non-zero status.
  if (!look->done.wait_until(lock, deadline, [&] { return look->finished; })) return nullptr;
  return look;
}

SOCKET ConnectOne(const addrinfo* a, Clock::time_point deadline, int* code) {
  const SOCKET s = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
  // SOCKET is unsigned, so failure is tested against INVALID_SOCKET and not as a negative number.
  if (s == INVALID_SOCKET) {
    *code = ::WSAGetLastError();
    return INVALID_SOCKET;
  }
  auto fail = [&](int c) {
    *code = c;
    ::closesocket(s);
    return INVALID_SOCKET;
  };
  // Must come before connect, which would otherwise block past the deadline. It stays set for the
  // life of the socket.
  u_long nonBlocking = 1;
  ::ioctlsocket(s, FIONBIO, &nonBlocking);
  if (::connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) == SOCKET_ERROR) {
    if (::WSAGetLastError() != WSAEWOULDBLOCK) return fail(::WSAGetLastError());
    // select reports a failed connect in the exception set.
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    const int ms = MsLeft(deadline);
    // Splits the limit into seconds and microseconds: 2500 ms becomes 2 s and 500000 us.
    timeval limit{ms / 1000, (ms % 1000) * 1000};
    const int r = ::select(0, nullptr, &writable, &failed, &limit);
    if (r == 0) return fail(WSAETIMEDOUT);
    if (r == SOCKET_ERROR) return fail(::WSAGetLastError());
    int soError = 0;
    int len = sizeof soError;
    ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &len);
    // select leaves in each set only the sockets that are ready. If the connect failed but
    // SO_ERROR holds no code, refusal is reported, so *code is never 0 on failure.
    if (FD_ISSET(s, &failed) || soError != 0) return fail(soError ? soError : WSAECONNREFUSED);
  }
  BOOL on = TRUE;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  // Keep-alive with our idle time and interval (Windows sends ten probes).
  tcp_keepalive keep{1, kKeepAliveIdleS * 1000, kKeepAliveIntervalS * 1000};
  DWORD returned = 0;
  ::WSAIoctl(s, SIO_KEEPALIVE_VALS, &keep, sizeof keep, nullptr, 0, &returned, nullptr, nullptr);
  return s;
}

}  // namespace

std::unique_ptr<Socket> Connect(const std::string& host, const std::string& service, int timeoutMs,
                                OpenFailure* failure, int* systemCode) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  *failure = OpenFailure::None;
  *systemCode = 0;
  // Has to come before Resolve, as getaddrinfo needs Winsock running. *systemCode stays 0 here, so
  // Describe says just "cannot open".
  if (!StartWinsock()) {
    *failure = OpenFailure::Other;
    return nullptr;
  }
  const auto look = Resolve(host, service, deadline);
  if (!look) {
    *failure = OpenFailure::LookUpTimedOut;
    return nullptr;
  }
  if (look->status != 0 || !look->result) {
    *failure = OpenFailure::HostNotFound;
    return nullptr;
  }
  // Stands if the look-up left no time for any address; after that the last failed attempt's code
  // is the one reported.
  int code = WSAETIMEDOUT;
  for (const addrinfo* a = look->result; a; a = a->ai_next) {
    if (MsLeft(deadline) <= 0) break;
    const SOCKET s = ConnectOne(a, deadline, &code);
    if (s != INVALID_SOCKET) return std::make_unique<WinSocket>(s);
  }
  *failure = FailureOfCode(code);
  *systemCode = code;
  return nullptr;
}

}  // namespace port::net

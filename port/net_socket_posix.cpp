// SPDX-License-Identifier: Apache-2.0
// BSD sockets under the network ports.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "port/net_socket.h"

namespace port::net {
namespace {

using Clock = std::chrono::steady_clock;

// Rounds down to whole milliseconds and stops at 0, because poll takes a negative time-out as
// "wait for ever". With 0.6 ms left it already gives 0.
int MsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Codes not listed become Other, the one failure for which Describe prints the system's own text.
OpenFailure FailureOfErrno(int err) {
  switch (err) {
    case ECONNREFUSED: return OpenFailure::ConnectionRefused;
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
    case ENETDOWN: return OpenFailure::NoRoute;
    case ETIMEDOUT: return OpenFailure::TimedOut;
    default: return OpenFailure::Other;
  }
}

// Owns the descriptor: the destructor closes it, so whoever hands one in must not close it as
// well. Send counts on it being non-blocking, which ConnectOne and Adopt arrange beforehand.
class PosixSocket final : public Socket {
 public:
  explicit PosixSocket(int fd) : fd_(fd) {}
  ~PosixSocket() override { ::close(fd_); }

  // Sends first and looks at the clock only when the system takes nothing, so a timeoutMs of 0
  // still sends what fits. With count 10, if 6 bytes fit and no room appears before the deadline,
  // the result is 6.
  int Send(const std::uint8_t* bytes, int count, int timeoutMs) override {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int sent = 0;
    while (sent < count) {
      // MSG_NOSIGNAL turns a write to a broken connection into an EPIPE error; without it SIGPIPE
      // would by default end the process.
      const ssize_t n = ::send(fd_, bytes + sent, static_cast<size_t>(count - sent), MSG_NOSIGNAL);
      if (n > 0) {
        sent += static_cast<int>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return sent;
      const int left = MsLeft(deadline);
      if (left <= 0) return sent;
      pollfd p{fd_, POLLOUT, 0};
      // A signal leaves revents at 0, so the loop goes round, tries to send again and waits only
      // for the time that remains.
      if (::poll(&p, 1, left) < 0 && errno != EINTR) return sent;
      if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return sent;
    }
    return sent;
  }

  // max must be above 0: a read of zero bytes also returns 0, which would be taken for the far end
  // closing.
  int ReceiveNow(std::uint8_t* buffer, int max) override {
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, static_cast<size_t>(max), MSG_DONTWAIT);
      if (n > 0) {
        // Acknowledge at once: a server that sends a small answer (the
        // RFC 2217 purge acknowledgement) and then the reply with Nagle on
        // would otherwise hold the reply for our delayed acknowledgement.
        const int on = 1;
        (void)::setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
        return static_cast<int>(n);
      }
      if (n == 0) return -1;  // the far end closed
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
  }

  // poll also wakes for a hang-up or an error, so true may mean that ReceiveNow will return -1. A
  // signal can end the wait early with false.
  bool WaitReadable(int timeoutMs) override {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
  }

  bool Broken() override {
    // POLLIN is not asked for, so unread bytes alone do not count as broken. The far end's close
    // shows even while its last bytes are still waiting to be read.
    pollfd p{fd_, POLLRDHUP, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    return (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
  }

 private:
  const int fd_;
};

// getaddrinfo cannot be given a time limit: it runs on a thread of its
// own, and a look-up that outlasts the limit is left to finish alone.
struct LookUp {
  // Guards the fields below while the look-up thread may still write them; once finished is true
  // that thread changes nothing more.
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  int status = 0;
  addrinfo* result = nullptr;
  // Runs when the last shared_ptr goes, in Connect or in a late look-up thread, so the address
  // list is freed once whichever ends last.
  ~LookUp() {
    if (result) ::freeaddrinfo(result);
  }
};

std::shared_ptr<LookUp> Resolve(const std::string& host, const std::string& service,
                                Clock::time_point deadline) {
  auto look = std::make_shared<LookUp>();
  // The thread holds its own copies of the strings and a share of the LookUp, since the caller may
  // have returned long before getaddrinfo does.
  std::thread([look, host, service] {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The service must be a port number in digits; service names are not looked up.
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
  // The predicate is tested before waiting, so a look-up that finished earlier is not missed. Null
  // means only that time ran out; a failed look-up comes back with its status set.
  if (!look->done.wait_until(lock, deadline, [&] { return look->finished; })) return nullptr;
  return look;
}

void SetOptions(int fd) {
  const int on = 1;
  (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  (void)::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  (void)::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepAliveIdleS, sizeof kKeepAliveIdleS);
  (void)::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepAliveIntervalS,
                     sizeof kKeepAliveIntervalS);
  (void)::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepAliveProbes, sizeof kKeepAliveProbes);
}

// One address: connected (the descriptor), or failed with errno in *err.
int ConnectOne(const addrinfo* a, Clock::time_point deadline, int* err) {
  const int fd =
      ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
  if (fd < 0) {
    *err = errno;
    return -1;
  }
  // The error number is passed by value before close runs, as close may change errno.
  auto fail = [&](int e) {
    *err = e;
    ::close(fd);
    return -1;
  };
  if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
    if (errno != EINPROGRESS) return fail(errno);
    pollfd p{fd, POLLOUT, 0};
    int r;
    do r = ::poll(&p, 1, MsLeft(deadline));
    while (r < 0 && errno == EINTR);
    if (r == 0) return fail(ETIMEDOUT);
    int soError = 0;
    socklen_t len = sizeof soError;
    // poll reports a failed connect as ready too, so SO_ERROR decides. When poll itself failed,
    // getsockopt is not called and errno is still poll's.
    if (r < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) return fail(errno);
    if (soError != 0) return fail(soError);
  }
  SetOptions(fd);
  return fd;
}

}  // namespace

std::unique_ptr<Socket> Connect(const std::string& host, const std::string& service, int timeoutMs,
                                OpenFailure* failure, int* systemCode) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  *failure = OpenFailure::None;
  *systemCode = 0;
  const auto look = Resolve(host, service, deadline);
  if (!look) {
    *failure = OpenFailure::LookUpTimedOut;
    return nullptr;
  }
  if (look->status != 0 || !look->result) {
    *failure = look->status == EAI_SYSTEM ? OpenFailure::Other : OpenFailure::HostNotFound;
    *systemCode = look->status == EAI_SYSTEM ? errno : 0;
    return nullptr;
  }
  // Reported if the look-up used up the time and no address was tried; otherwise each failed
  // attempt overwrites it and the last one is reported.
  int err = ETIMEDOUT;
  // All addresses share one deadline: of 3000 ms, a look-up of 1000 leaves 2000, and a silent
  // first address can use all of that.
  for (const addrinfo* a = look->result; a; a = a->ai_next) {
    if (MsLeft(deadline) <= 0) break;
    const int fd = ConnectOne(a, deadline, &err);
    if (fd >= 0) return std::make_unique<PosixSocket>(fd);
  }
  *failure = FailureOfErrno(err);
  *systemCode = err;
  return nullptr;
}

std::unique_ptr<Socket> Adopt(int fd) {
  // Adds O_NONBLOCK to the flags already set. On a blocking descriptor Send could stall inside
  // send, past its deadline.
  const int flags = ::fcntl(fd, F_GETFL);
  (void)::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  SetOptions(fd);
  return std::make_unique<PosixSocket>(fd);
}

}  // namespace port::net

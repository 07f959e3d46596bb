// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

// A loopback port whose connects go unanswered, as behind a firewall that
// drops them: a listener with a full accept queue (Linux drops the SYNs
// that do not fit, and the client's kernel retries for two minutes).
class SilentPort {
 public:
  SilentPort() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 0);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    for (int i = 0; i < 3; ++i) fillers_.push_back(Dial());
  }
  ~SilentPort() {
    for (const int fd : fillers_) ::close(fd);
    ::close(listener_);
  }
  int port() const { return port_; }
  // A connect is still unanswered after a while.
  bool Silent() const {
    const int fd = Dial();
    pollfd p{fd, POLLOUT, 0};
    const bool silent = ::poll(&p, 1, 300) == 0;
    ::close(fd);
    return silent;
  }

 private:
  int Dial() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port_));
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
  }
  int listener_ = -1, port_ = 0;
  std::vector<int> fillers_;
};

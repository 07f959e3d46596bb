#pragma once
// A bare pseudo-terminal peer that the link tests drive byte by byte.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/temp_config_home.h"

// The far end of a pseudo-terminal, standing in for a reader that the test
// scripts byte by byte.
class PtyPeer {
 public:
  PtyPeer() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master_);
    ::unlockpt(master_);
    slave_ = ::ptsname(master_);
    // Keep one slave descriptor so the master never reads as hung up.
    keep_ = ::open(slave_.c_str(), O_RDWR | O_NOCTTY);
    termios tio{};
    ::tcgetattr(keep_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(keep_, TCSANOW, &tio);
  }
  ~PtyPeer() { CloseAll(); }
  void CloseAll() {
    if (keep_ >= 0) ::close(keep_);
    if (master_ >= 0) ::close(master_);
    keep_ = master_ = -1;
  }
  const std::string& slave() const { return slave_; }
  void Write(const std::vector<unsigned char>& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (n > 0) done += static_cast<size_t>(n);
    }
  }
  // Reads what the tool sent, waiting up to timeoutMs for count bytes.
  std::vector<unsigned char> Read(size_t count, int timeoutMs = 1000) const {
    std::vector<unsigned char> out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < count && std::chrono::steady_clock::now() < end) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
        unsigned char buf[512];
        const ssize_t n = ::read(master_, buf, std::min(sizeof buf, count - out.size()));
        if (n > 0) out.insert(out.end(), buf, buf + n);
      }
    }
    return out;
  }

 private:
  int master_ = -1, keep_ = -1;
  std::string slave_;
};

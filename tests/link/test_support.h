// SPDX-License-Identifier: Apache-2.0
#pragma once
// A bare pseudo-terminal peer that the link tests drive byte by byte.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/temp_config_home.h"
#include "sim/pseudo_terminal.h"

// The far end of a pseudo-terminal, standing in for a reader that the test
// scripts byte by byte.
class PtyPeer {
 public:
  // The same raw line the virtual reader serves, without the reader.
  PtyPeer() { pty_.Open(); }
  ~PtyPeer() { CloseAll(); }
  void CloseAll() { pty_.Close(); }
  const std::string& slave() const { return pty_.slavePath; }
  void Write(const std::vector<unsigned char>& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(pty_.master, bytes.data() + done, bytes.size() - done);
      if (n > 0) done += static_cast<size_t>(n);
    }
  }
  // Reads what the tool sent, waiting up to timeoutMs for count bytes.
  std::vector<unsigned char> Read(size_t count, int timeoutMs = 1000) const {
    std::vector<unsigned char> out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < count && std::chrono::steady_clock::now() < end) {
      pollfd p{pty_.master, POLLIN, 0};
      if (::poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
        unsigned char buf[512];
        const ssize_t n = ::read(pty_.master, buf, std::min(sizeof buf, count - out.size()));
        if (n > 0) out.insert(out.end(), buf, buf + n);
      }
    }
    return out;
  }

 private:
  sim::PseudoTerminal pty_;
};

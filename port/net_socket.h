// SPDX-License-Identifier: Apache-2.0
#pragma once
// A connected TCP stream, the one platform-specific piece under the
// network ports (BSD sockets or Winsock). Non-blocking underneath; Nagle
// off, so a command frame leaves at once.
#include <cstdint>
#include <memory>
#include <string>

#include "port/port.h"

namespace port::net {

class Socket {
 public:
  virtual ~Socket() = default;
  // Sends all count bytes unless timeoutMs passes or the connection breaks;
  // the bytes sent.
  virtual int Send(const std::uint8_t* bytes, int count, int timeoutMs) = 0;
  // What has arrived, without waiting: the bytes read (0: nothing yet), or
  // -1 once the connection is closed or broken.
  virtual int ReceiveNow(std::uint8_t* buffer, int max) = 0;
  // Waits up to timeoutMs for bytes (or the end of the connection); true
  // when ReceiveNow has something to say.
  virtual bool WaitReadable(int timeoutMs) = 0;
  // Looks without reading or waiting: true once the far end has closed or
  // reset the connection, or the system gave up on it (TCP keep-alive).
  virtual bool Broken() { return false; }
};

// TCP keep-alive on every connection: probes after kKeepAliveIdleS idle
// seconds, kKeepAliveProbes of them kKeepAliveIntervalS apart, so a peer
// that vanished without a word is noticed within about ten seconds.
inline constexpr int kKeepAliveIdleS = 4;
inline constexpr int kKeepAliveIntervalS = 2;
inline constexpr int kKeepAliveProbes = 3;

// Connects to host:service within timeoutMs (name look-up included). Null
// on failure with *failure one of ConnectionRefused, HostNotFound, NoRoute,
// LookUpTimedOut, TimedOut or Other, and *systemCode the system's error number.
std::unique_ptr<Socket> Connect(const std::string& host, const std::string& service, int timeoutMs,
                                OpenFailure* failure, int* systemCode);

#ifndef _WIN32
// Takes over an accepted POSIX socket (the virtual reader's listener).
std::unique_ptr<Socket> Adopt(int fd);
#endif

}  // namespace port::net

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
};

// Connects to host:service within timeoutMs (name look-up included). Null
// on failure with *failure one of ConnectionRefused, HostNotFound, NoRoute,
// TimedOut or Other, and *systemCode the system's error number.
std::unique_ptr<Socket> Connect(const std::string& host, const std::string& service, int timeoutMs,
                                OpenFailure* failure, int* systemCode);

#ifndef _WIN32
// Takes over an accepted POSIX socket (the virtual reader's listener).
std::unique_ptr<Socket> Adopt(int fd);
#endif

}  // namespace port::net

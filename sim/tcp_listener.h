// SPDX-License-Identifier: Apache-2.0
#pragma once
// uhfsim --listen: the virtual reader on raw TCP. Accepts one client at a
// time and hands its connection to the reader; a second client while the
// first is there gets a line of text saying so, and is closed. A client
// that sends nothing for the idle limit is let go, so another can connect.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "port/port.h"

namespace sim {

struct ListenAddress {
  std::string host = "127.0.0.1";  // loopback unless an address is given
  std::string port;
};
// "[HOST:]PORT", HOST a name, an IPv4 address or [IPv6]; nullopt when bad.
std::optional<ListenAddress> ParseListenAddress(const std::string& text);

class TcpListener {
 public:
  // attach: offers a client's line; false refuses it.
  // note: one line about each client, for the program's output.
  using Attach = std::function<bool(std::unique_ptr<port::Port>)>;
  using Note = std::function<void(const std::string&)>;

  TcpListener() = default;
  ~TcpListener() { Stop(); }
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  static constexpr int kIdleLimitMs = 60000;

  // Binds and listens; false with the reason in *error.
  bool Listen(const ListenAddress& address, std::string* error);
  // True when bound to every interface (0.0.0.0 or ::): other hosts can
  // reach the reader.
  bool AllInterfaces() const { return allInterfaces_; }
  // How long a client may stay silent before it is let go (before Start).
  void SetIdleLimit(int ms) { idleLimitMs_ = ms; }
  // "tcp://HOST:PORT" of the bound socket (the real port when 0 was asked).
  std::string Name() const;
  // Accepts on a thread of its own until Stop().
  void Start(Attach attach, Note note);
  void Stop();

 private:
  void AcceptLoop();

  int fd_ = -1;
  std::string name_;
  bool allInterfaces_ = false;
  int idleLimitMs_ = kIdleLimitMs;
  Attach attach_;
  Note note_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace sim

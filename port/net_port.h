// SPDX-License-Identifier: Apache-2.0
#pragma once
// Readers behind a serial device server, reached over TCP:
//   tcp://HOST:PORT      the line's bytes as they are
//   rfc2217://HOST:PORT  Telnet with COM-PORT-OPTION: the server's serial
//                        line is set to the reader's settings, 0xFF escaped
// HOST is a name, an IPv4 address or a bracketed IPv6 one ([::1]). Schemes
// are taken in any case; "socket://" is taken as "tcp://".
#include <memory>
#include <optional>
#include <string>

#include "port/port.h"

namespace port {

namespace net {
class Socket;
}

// How long a connect may take, name look-up and RFC 2217 set-up included.
constexpr int kConnectLimitMs = 3000;
// The status line's word on every network port: a device server may let
// other hosts talk on the same line.
inline constexpr char kNetworkLineNote[] = "network line \u2014 not exclusive";

struct NetworkAddress {
  bool rfc2217 = false;
  std::string host;  // without brackets
  std::string port;  // 1 to 65535, digits
};

// "tcp://" and "rfc2217://" names (well-formed or not).
bool IsNetworkName(const std::string& name);
// The parts of a well-formed name; nullopt otherwise.
std::optional<NetworkAddress> ParseNetworkName(const std::string& name);
// What is wrong with a network name, e.g. "missing port (HOST:PORT, PORT 1
// to 65535)"; empty when it is well-formed.
std::string NetworkNameProblem(const std::string& name);
// The name for an address (IPv6 hosts bracketed).
std::string NetworkName(const NetworkAddress& address);

// Connects (and for RFC 2217 sets the line up); null with the reason in
// *error on failure.
std::unique_ptr<Port> OpenNetwork(const std::string& name, int baud, OpenError* error);

// A raw TCP port over a connected socket (the virtual reader's side of
// uhfsim --listen).
std::unique_ptr<Port> SocketPort(std::unique_ptr<net::Socket> socket);

}  // namespace port

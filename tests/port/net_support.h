// SPDX-License-Identifier: Apache-2.0
#pragma once
// Network test parts: free loopback ports, a scripted TCP server, a real
// ser2net in front of the virtual reader's pseudo-terminal.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "link/serial.h"

namespace nettest {

// A loopback socket bound to a free port; listening when backlog >= 0.
inline int BoundSocket(int* port, int backlog = -1) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  if (backlog >= 0) ::listen(fd, backlog);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  return fd;
}

// A port nothing listens on right now.
inline int FreePort() {
  int port = 0;
  ::close(BoundSocket(&port));
  return port;
}

// A client socket connected to a loopback port; -1 when nothing took it.
inline int ConnectLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  ::close(fd);
  return -1;
}

// The port number of a "tcp://HOST:PORT" name.
inline int PortOf(const std::string& name) { return std::stoi(name.substr(name.rfind(':') + 1)); }

// True once a new client at name gets a reply to a broadcast identify,
// trying for about four seconds: a listening reader serves the next one.
inline bool ServesANewClient(const std::string& name) {
  const std::uint8_t identify[] = {0x7C, 0xFF, 0xFF, 0x82, 0x32, 0x00, 0xD2};
  for (int i = 0; i < 200; ++i) {
    TSerial next;
    if (next.Open(name, 9600) && next.SendAndWait(identify, 7)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

inline std::string Tcp(int port) { return "tcp://127.0.0.1:" + std::to_string(port); }
inline std::string Rfc2217(int port) { return "rfc2217://127.0.0.1:" + std::to_string(port); }

// Reads up to max bytes from fd, waiting up to ms; empty on time-out or
// at the end of the connection (then *ended is set, when given).
inline std::vector<std::uint8_t> ReadSome(int fd, int ms, bool* ended = nullptr) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, ms) <= 0) return {};
  std::vector<std::uint8_t> bytes(4096);
  const ssize_t n = ::recv(fd, bytes.data(), bytes.size(), 0);
  if (n <= 0 && ended) *ended = true;
  bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return bytes;
}

inline void SendAll(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// A loopback server that runs handler on each accepted client (on its own
// thread, one client at a time) until destroyed.
class ScriptedServer {
 public:
  using Handler = std::function<void(int client, const std::atomic<bool>& stop)>;
  explicit ScriptedServer(Handler handler) : handler_(std::move(handler)) {
    fd_ = BoundSocket(&port_, 4);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        handler_(client, stop_);
        ::close(client);
      }
    });
  }
  ~ScriptedServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }

 private:
  Handler handler_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// ser2net 4 started on two free loopback ports in front of a serial
// device, raw TCP on one and Telnet RFC 2217 on the other; stopped when
// destroyed.
class Ser2net {
 public:
  static std::string Program() {
    for (const char* p : {"/usr/sbin/ser2net", "/usr/bin/ser2net"})
      if (::access(p, X_OK) == 0) return p;
    return {};
  }

  explicit Ser2net(const std::string& device) {
    char tmpl[] = "/tmp/uhfdesk-ser2net-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    rawPort_ = FreePort();
    telnetPort_ = FreePort();
    const std::string config = dir_ + "/ser2net.yaml";
    std::ofstream(config) << "%YAML 1.1\n---\n"
                          << "connection: &raw\n"
                          << "  accepter: tcp,127.0.0.1," << rawPort_ << "\n"
                          << "  connector: serialdev," << device << ",9600n81,local\n"
                          << "connection: &rfc2217\n"
                          << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << telnetPort_ << "\n"
                          << "  connector: serialdev," << device << ",9600n81,local\n";
    const std::string program = Program();
    const std::string log = dir_ + "/ser2net.log";
    pid_ = ::fork();
    if (pid_ == 0) {
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out, 1);
      ::dup2(out, 2);
      ::execl(program.c_str(), program.c_str(), "-n", "-d", "-c", config.c_str(), nullptr);
      ::_exit(127);
    }
  }
  ~Ser2net() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  int rawPort() const { return rawPort_; }
  int telnetPort() const { return telnetPort_; }
  // Waits (generously) until both ports accept connections.
  bool WaitListening() const {
    for (int i = 0; i < 200; ++i) {
      if (Accepts(rawPort_) && Accepts(telnetPort_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  // Looks without connecting: the port shows up bound in /proc/net/tcp.
  static bool Accepts(int port) {
    std::ifstream tcp("/proc/net/tcp");
    char hex[8];
    std::snprintf(hex, sizeof hex, ":%04X", port);
    std::string line;
    while (std::getline(tcp, line))
      if (line.find(std::string("0100007F") + hex + " 00000000:0000 0A") != std::string::npos)
        return true;
    return false;
  }

  std::string dir_;
  int rawPort_ = 0;
  int telnetPort_ = 0;
  pid_t pid_ = -1;
};

}  // namespace nettest

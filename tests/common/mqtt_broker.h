// SPDX-License-Identifier: Apache-2.0
#pragma once
// A real MQTT broker for tests and benchmarks: Debian's mosquitto on a free
// 127.0.0.1 port with a generated configuration in a folder of its own
// (optionally a password file made by mosquitto_passwd, TLS from a CA made
// on the fly by openssl, persistence), and a subscriber on libmosquitto.
#include <mosquitto.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mqtt_test {

inline constexpr const char* kMosquitto = "/usr/sbin/mosquitto";

inline int FreeLoopbackPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

inline bool Accepts(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

inline bool Shell(const std::string& command) {
  return std::system(("bash -c '" + command + "' >/dev/null 2>&1").c_str()) == 0;
}

struct BrokerOptions {
  std::string user, password;  // a password file with this one user
  bool tls = false;            // a TLS listener; the client must show a certificate
  std::string serverName;      // the one name in the broker's certificate
                               // (default: 127.0.0.1 and localhost)
  bool persistence = false;
};

class TestBroker {
 public:
  explicit TestBroker(BrokerOptions options = {}) : options_(std::move(options)) {
    char tmpl[] = "/tmp/uhfdesk-broker-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    port_ = FreeLoopbackPort();
    std::ofstream conf(dir_ + "/mosquitto.conf");
    conf << "listener " << port_ << " 127.0.0.1\n";
    // Started by root, the broker would switch to its own user and lose this folder.
    if (const passwd* pw = ::getpwuid(::geteuid())) conf << "user " << pw->pw_name << "\n";
    conf << "log_dest file " << dir_ << "/broker.log\n";
    // Nothing held back: no queue limit for offline sessions, no batching of small packets.
    conf << "max_queued_messages 0\nmax_inflight_messages 0\nset_tcp_nodelay true\n";
    if (options_.persistence) {
      conf << "persistence true\npersistence_location " << dir_ << "/\n";
    }
    if (!options_.user.empty()) {
      Shell("mosquitto_passwd -b -c " + dir_ + "/passwd " + options_.user + " " +
            options_.password);
      conf << "allow_anonymous false\npassword_file " << dir_ << "/passwd\n";
    } else {
      conf << "allow_anonymous true\n";
    }
    if (options_.tls) {
      MakeCertificates();
      conf << "cafile " << dir_ << "/ca.crt\ncertfile " << dir_ << "/server.crt\nkeyfile " << dir_
           << "/server.key\nrequire_certificate true\n";
    }
  }
  ~TestBroker() {
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  int port() const { return port_; }
  const std::string& dir() const { return dir_; }
  std::string File(const std::string& name) const { return dir_ + "/" + name; }

  // Starts the broker and waits until it takes connections.
  bool Start() {
    if (pid_ > 0) return true;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execl(kMosquitto, kMosquitto, "-c", (dir_ + "/mosquitto.conf").c_str(), nullptr);
      ::_exit(127);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      if (Accepts(port_)) return true;
      int status;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Stops it the orderly way (a persistent broker saves its sessions).
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  void MakeCertificates() {
    const std::string d = dir_;
    const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    Shell("cd " + d + " && openssl req -x509 " + key +
          " -keyout ca.key -out ca.crt -days 2 -subj /CN=uhfdesk-test-ca");
    Shell("cd " + d + " && openssl req " + key + " -keyout server.key -out server.csr -subj /CN=" +
          (options_.serverName.empty() ? "127.0.0.1" : options_.serverName) +
          " && "
          "printf \"subjectAltName=" +
          (options_.serverName.empty() ? "IP:127.0.0.1,DNS:localhost"
                                       : "DNS:" + options_.serverName) +
          "\\n\" > san.ext && "
          "openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial "
          "-out server.crt -days 2 -extfile san.ext");
    Shell("cd " + d + " && openssl req " + key +
          " -keyout client.key -out client.csr -subj /CN=uhfctl-test && "
          "openssl x509 -req -in client.csr -CA ca.crt -CAkey ca.key -CAcreateserial "
          "-out client.crt -days 2 && chmod 600 client.key");
  }

  BrokerOptions options_;
  std::string dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};

struct Received {
  std::string topic, payload;
  bool retained = false;
  std::chrono::system_clock::time_point at;  // when it arrived
};

struct SubscriberOptions {
  std::string clientId;      // empty: the library makes one up
  bool cleanSession = true;  // false: the broker keeps what arrives while away
  std::string user, password;
  std::string caFile, certFile, keyFile;  // TLS when caFile is given
  int qos = 1;
  // Called on libmosquitto's thread as each message arrives (benchmarks).
  std::function<void(const Received&)> onMessage;
};

// Subscribes to a topic filter (again after every reconnect) and keeps
// every message that arrives, on libmosquitto's own thread.
class Subscriber {
 public:
  Subscriber(int port, std::string filter, SubscriberOptions o = {})
      : filter_(std::move(filter)), qos_(o.qos), onMessage_(std::move(o.onMessage)) {
    mosquitto_lib_init();
    mosq_ = mosquitto_new(o.clientId.empty() ? nullptr : o.clientId.c_str(), o.cleanSession, this);
    mosquitto_connect_callback_set(mosq_, [](mosquitto* m, void* self, int rc) {
      auto* s = static_cast<Subscriber*>(self);
      if (rc == 0) mosquitto_subscribe(m, nullptr, s->filter_.c_str(), s->qos_);
    });
    mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* self, int, int, const int*) {
      auto* s = static_cast<Subscriber*>(self);
      std::lock_guard lock(s->mutex_);
      ++s->subscriptions_;
      s->cv_.notify_all();
    });
    mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* m) {
      auto* s = static_cast<Subscriber*>(self);
      const auto now = std::chrono::system_clock::now();
      Received r{m->topic,
                 std::string(static_cast<const char*>(m->payload),
                             static_cast<std::size_t>(m->payloadlen)),
                 m->retain, now};
      if (s->onMessage_) s->onMessage_(r);
      std::lock_guard lock(s->mutex_);
      s->messages_.push_back(std::move(r));
      s->cv_.notify_all();
    });
    if (!o.user.empty()) mosquitto_username_pw_set(mosq_, o.user.c_str(), o.password.c_str());
    if (!o.caFile.empty())
      mosquitto_tls_set(mosq_, o.caFile.c_str(), nullptr, o.certFile.c_str(), o.keyFile.c_str(),
                        nullptr);
    mosquitto_int_option(mosq_, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
    mosquitto_connect(mosq_, "127.0.0.1", port, 30);
    mosquitto_loop_start(mosq_);
  }
  ~Subscriber() {
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, false);
    mosquitto_destroy(mosq_);
  }

  // Waits until the broker confirmed the subscription.
  bool WaitSubscribed(int count = 1) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return subscriptions_ >= count; });
  }
  // Waits up to a generous limit until the messages so far satisfy done.
  bool WaitFor(const std::function<bool(const std::vector<Received>&)>& done,
               std::chrono::seconds limit = std::chrono::seconds(30)) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limit, [&] { return done(messages_); });
  }
  std::vector<Received> Messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  std::string filter_;
  int qos_;
  std::function<void(const Received&)> onMessage_;
  mosquitto* mosq_ = nullptr;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Received> messages_;
  int subscriptions_ = 0;
};

}  // namespace mqtt_test

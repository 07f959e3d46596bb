// SPDX-License-Identifier: Apache-2.0
#include "publish/mosquitto_client.h"

#include <fcntl.h>
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include "publish/broker_certificate.h"

namespace publish {

namespace {

using Steady = std::chrono::steady_clock;
// Drives libmosquitto by hand, without a thread of the library's: Connect builds a fresh client
// and calls Service until the broker's CONNACK is in, and later Service calls move the traffic.
// The library's callbacks run inside such calls and just leave notes in members (connack_,
// disconnect_, delivered_), which Connect, Service and LostWhy then read. Abandon and Wake reach a
// waiting Service from outside, through a flag and a pipe that it polls beside the socket. The two
// times here serve to recognise another client using the same id.
constexpr auto kBackAtOnce = std::chrono::seconds(5);       // a reconnect this soon
constexpr auto kTakeOverWithin = std::chrono::seconds(60);  // ... closed again this soon

void InitLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
}

// For MOSQ_ERR_ERRNO the library's text is the system's own (strerror).
std::string ErrorText(int rc) { return mosquitto_strerror(rc); }

int MsLeft(Steady::time_point until) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(until - Steady::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

MosquittoClient::MosquittoClient(Settings settings, Message will)
    : settings_(std::move(settings)), will_(std::move(will)) {
  InitLibraryOnce();
  int fds[2];
  // Non-blocking at both ends: Wake must not hang on a full pipe, nor Service when it has read the
  // pipe empty.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
  }
}

MosquittoClient::~MosquittoClient() {
  Drop();
  if (wakeRead_ >= 0) ::close(wakeRead_);
  if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

void MosquittoClient::Drop() {
  if (mosq_) mosquitto_destroy(mosq_);  // closes the socket without DISCONNECT
  mosq_ = nullptr;
}

void MosquittoClient::OnConnect(mosquitto*, void* self, int rc, int, const mqtt5__property*) {
  static_cast<MosquittoClient*>(self)->connack_ = rc;
}

void MosquittoClient::OnDisconnect(mosquitto*, void* self, int rc, const mqtt5__property*) {
  // Called with the library's own error codes too; a broker's reasons start at 0x80.
  if (rc >= MQTT_RC_UNSPECIFIED) static_cast<MosquittoClient*>(self)->disconnect_ = rc;
}

void MosquittoClient::OnPublish(mosquitto*, void* self, int mid) {
  static_cast<MosquittoClient*>(self)->delivered_.push_back(mid);
}

// Starts from nothing: the former client object and its notes are dropped first. Failures that lie
// in the settings, such as unusable TLS files or a refused password, give Never; silence, a lost
// connection or a stop gives NotNow. A failed TLS handshake is sorted by HandshakeFailed.
Opened MosquittoClient::Connect(std::string* why) {
  Drop();
  delivered_.clear();
  // -1 stands for nothing heard yet. In connack_, 0 is an accepted session and anything above it
  // the reason of a refusal.
  connack_ = disconnect_ = -1;
  lastError_ = MOSQ_ERR_SUCCESS;
  if (abandoned_) {
    *why = "stopped";
    return Opened::NotNow;
  }
  const auto until = Steady::now() + std::chrono::milliseconds(kConnectLimitMs);
  mosq_ = mosquitto_new(settings_.clientId.c_str(), true, this);
  if (!mosq_) {
    *why = "cannot create the MQTT client";
    return Opened::Never;
  }
  mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
  mosquitto_connect_v5_callback_set(mosq_, OnConnect);
  mosquitto_disconnect_v5_callback_set(mosq_, OnDisconnect);
  mosquitto_publish_callback_set(mosq_, OnPublish);
  // Every round goes out as soon as it is queued.
  mosquitto_int_option(mosq_, MOSQ_OPT_TCP_NODELAY, 1);
  mosquitto_int_option(mosq_, MOSQ_OPT_SEND_MAXIMUM, 65535);
  const Message& will = will_;
  int rc = mosquitto_will_set(mosq_, will.topic.c_str(), static_cast<int>(will.payload.size()),
                              will.payload.data(), will.qos, will.retain);
  if (rc == MOSQ_ERR_SUCCESS && !settings_.user.empty()) {
    rc = mosquitto_username_pw_set(mosq_, settings_.user.c_str(),
                                   settings_.password ? settings_.password->c_str() : nullptr);
  }
  if (rc != MOSQ_ERR_SUCCESS) {
    *why = ErrorText(rc);
    Drop();
    return Opened::Never;
  }
  if (settings_.tls) {
    // Either a CA file or the system's directory is given, not both: an own CA replaces the
    // system's instead of adding to them.
    const bool ownCa = !settings_.caFile.empty();
    rc = mosquitto_tls_set(
        mosq_, ownCa ? settings_.caFile.c_str() : nullptr, ownCa ? nullptr : "/etc/ssl/certs",
        settings_.certFile.empty() ? nullptr : settings_.certFile.c_str(),
        settings_.keyFile.empty() ? nullptr : settings_.keyFile.c_str(), nullptr);
    if (rc != MOSQ_ERR_SUCCESS) {
      *why = "the TLS files cannot be used: " + ErrorText(rc);
      Drop();
      return Opened::Never;
    }
  }
  // Not the blocking connect: a host that drops connects silently would
  // hold it through the kernel's retries (two minutes), past any stop.
  rc = mosquitto_connect_async(mosq_, settings_.host.c_str(), settings_.port, kKeepAliveS);
  if (rc != MOSQ_ERR_SUCCESS) {
    *why = ErrorText(rc);
    Drop();
    return rc == MOSQ_ERR_TLS ? HandshakeFailed(why) : Opened::NotNow;
  }
  // The session counts once the broker accepted it (CONNACK).
  std::vector<int> ignored;
  while (connack_ < 0) {
    if (abandoned_) {
      *why = "stopped";
      Drop();
      return Opened::NotNow;
    }
    const int left = MsLeft(until);
    if (left <= 0) {
      *why = "no answer from the broker within " + std::to_string(kConnectLimitMs / 1000) + " s";
      Drop();
      return Opened::NotNow;
    }
    if (!Service(left, &ignored, why)) {
      // A broker that refuses may close the connection as well, so Service can fail in the very
      // round that brought the CONNACK; its reason says more than a lost connection.
      if (connack_ > 0) return Refused(connack_, why);
      if (abandoned_) {
        *why = "stopped";
        Drop();
        return Opened::NotNow;
      }
      const bool tls = settings_.tls && lastError_ == MOSQ_ERR_TLS;
      Drop();
      return tls ? HandshakeFailed(why) : Opened::NotNow;
    }
  }
  if (connack_ != 0) return Refused(connack_, why);
  backAtOnce_ = Steady::now() - closedQuietly_ < kBackAtOnce;
  return Opened::Yes;
}

// Sorts the CONNACK reason: those listed need a change of settings and give Never, the rest, a
// busy server for instance, NotNow.
Opened MosquittoClient::Refused(int reason, std::string* why) {
  Drop();
  switch (reason) {
    case MQTT_RC_BAD_USERNAME_OR_PASSWORD:
      *why = "the broker refuses the user name or password";
      return Opened::Never;
    case MQTT_RC_NOT_AUTHORIZED:
      *why = settings_.user.empty() ? "the broker takes no client without a user name"
                                    : "the broker refuses user " + settings_.user +
                                          " (a wrong password, or one it does not let in)";
      return Opened::Never;
    case MQTT_RC_CLIENTID_NOT_VALID:
      *why = "the broker refuses the client id " + settings_.clientId;
      return Opened::Never;
    case MQTT_RC_BANNED:
    case MQTT_RC_BAD_AUTHENTICATION_METHOD:
    case MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION:
      *why = std::string("the broker refuses the session: ") + mosquitto_reason_string(reason);
      return Opened::Never;
    default:
      *why = std::string("the broker refuses the session: ") + mosquitto_reason_string(reason);
      return Opened::NotNow;
  }
}

Opened MosquittoClient::HandshakeFailed(std::string* why) {
  // libmosquitto says only that the handshake failed; a connection of our
  // own finds out what is wrong with the broker's certificate.
  TlsCheck check{settings_.host,     settings_.port,    settings_.caFile,
                 settings_.certFile, settings_.keyFile, &abandoned_};
  const auto problem = BrokerCertificateProblem(check);
  if (!problem) {
    *why = "the TLS handshake failed";
    return Opened::NotNow;
  }
  *why = problem->text;
  return problem->lasting ? Opened::Never : Opened::NotNow;
}

// Two clients with one id keep ending each other's sessions, and a broker may close without saying
// why, so the timing has to tell. Closed at 0 s, back at 2 s (under 5) and closed again at 20 s
// (under 60) is reported as another client; closed again only at 90 s, it is a plain close. Each
// call also sets the time that the next one is measured from.
std::string MosquittoClient::ClosedQuietly() {
  const auto now = Steady::now();
  const bool again = backAtOnce_ && now - closedQuietly_ < kTakeOverWithin;
  closedQuietly_ = now;
  backAtOnce_ = false;
  if (again) return TakenOver();
  return "the broker closed the connection";
}

std::string MosquittoClient::TakenOver() const {
  return "another client uses the id " + settings_.clientId +
         " (the broker ends this session whenever it connects)";
}

// What the broker said in its DISCONNECT outranks what the library or the system saw. disconnect_
// stays -1 until OnDisconnect stores a code of 0x80 or more.
std::string MosquittoClient::LostWhy(const std::string& fallback) const {
  if (disconnect_ == MQTT_RC_SESSION_TAKEN_OVER) return TakenOver();
  if (disconnect_ >= 0)
    return std::string("the broker ended the session: ") + mosquitto_reason_string(disconnect_);
  return fallback;
}

bool MosquittoClient::Publish(const Message& message, int* id) {
  if (!mosq_) return false;
  const int rc =
      mosquitto_publish(mosq_, id, message.topic.c_str(), static_cast<int>(message.payload.size()),
                        message.payload.data(), message.qos, message.retain);
  return rc == MOSQ_ERR_SUCCESS;
}

// One round of the network loop: waits for the socket or a wake-up, reads, writes, does the
// keep-alive work and passes on the ids OnPublish collected. True means that the session stands,
// not that anything was delivered.
bool MosquittoClient::Service(int timeoutMs, std::vector<int>* delivered, std::string* why) {
  if (!mosq_) return false;
  if (abandoned_) {
    *why = "stopped";
    return false;
  }
  const int sock = mosquitto_socket(mosq_);
  if (sock < 0) {
    *why = LostWhy("connection closed");
    return false;
  }
  pollfd fds[2] = {
      {sock, static_cast<short>(POLLIN | (mosquitto_want_write(mosq_) ? POLLOUT : 0)), 0},
      {wakeRead_, POLLIN, 0}};
  const int n = ::poll(fds, wakeRead_ >= 0 ? 2 : 1, timeoutMs);
  if (n < 0 && errno != EINTR) {
    *why = std::strerror(errno);
    return false;
  }
  // Read until empty, so that several wakes count as one and none is left to cut the next poll
  // short.
  if (n > 0 && (fds[1].revents & POLLIN)) {
    char drain[64];
    while (::read(wakeRead_, drain, sizeof drain) > 0) {
    }
  }
  if (abandoned_) {
    *why = "stopped";
    return false;
  }
  int rc = MOSQ_ERR_SUCCESS;
  if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) rc = mosquitto_loop_read(mosq_, 1);
  if (rc == MOSQ_ERR_SUCCESS && mosquitto_want_write(mosq_)) rc = mosquitto_loop_write(mosq_, 1);
  if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop_misc(mosq_);  // keep-alive
  // Handed over before the error check, so that deliveries confirmed in the round that lost the
  // session still reach the caller.
  delivered->insert(delivered->end(), delivered_.begin(), delivered_.end());
  delivered_.clear();
  if (rc != MOSQ_ERR_SUCCESS) {
    lastError_ = rc;
    *why = LostWhy(rc == MOSQ_ERR_CONN_LOST ? ClosedQuietly() : ErrorText(rc));
    return false;
  }
  if (mosquitto_socket(mosq_) < 0) {  // a DISCONNECT from the broker closes it quietly
    *why = LostWhy("connection closed");
    return false;
  }
  return true;
}

// After Abandon the clean end is skipped, so that a stop does not wait for the socket; the
// connection then closes without DISCONNECT.
void MosquittoClient::Disconnect(bool clean) {
  if (mosq_ && clean && !abandoned_) {
    mosquitto_disconnect(mosq_);
    // DISCONNECT is written at once when the socket takes it; give a slow
    // socket a moment.
    for (int i = 0; i < 10 && mosquitto_want_write(mosq_); ++i) mosquitto_loop_write(mosq_, 1);
  }
  Drop();
}

void MosquittoClient::Wake() {
  if (wakeWrite_ < 0) return;
  const char byte = 1;
  // The result does not matter: a full pipe refuses the byte but already holds enough to wake
  // Service.
  [[maybe_unused]] const auto n = ::write(wakeWrite_, &byte, 1);
}

void MosquittoClient::Abandon() {
  // The flag comes first: woken before it is set, Service could miss it and go back to waiting.
  abandoned_ = true;
  Wake();
}

}  // namespace publish

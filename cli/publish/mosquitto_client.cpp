// SPDX-License-Identifier: Apache-2.0
#include "cli/publish/mosquitto_client.h"

#include <fcntl.h>
#include <mosquitto.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

namespace cli::publish {

namespace {

// Limits the wait for the broker's answer, counted from the return of mosquitto_connect.
constexpr int kConnackLimitMs = 10000;

// Every client's constructor comes through here; call_once keeps the global set-up to a single run
// even when clients are created on several threads.
void InitLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
}

// For MOSQ_ERR_ERRNO the library's text is the system's own (strerror).
std::string ErrorText(int rc) { return mosquitto_strerror(rc); }

}  // namespace

MosquittoClient::MosquittoClient(SessionSettings settings) : settings_(std::move(settings)) {
  InitLibraryOnce();
  int fds[2];
  // Both ends are non-blocking, so draining stops at an empty pipe and Wake cannot hang on a full
  // one. If the pipe cannot be made, the descriptors stay -1 and Service polls the socket alone.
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

// May be called repeatedly. As no DISCONNECT is sent, the broker publishes the will of a session
// that ends this way.
void MosquittoClient::Drop() {
  if (mosq_) mosquitto_destroy(mosq_);  // closes the socket without DISCONNECT
  mosq_ = nullptr;
}

// Runs inside mosquitto_loop_read, called by Service; the wait in Connect then sees the stored
// code.
void MosquittoClient::OnConnect(mosquitto*, void* self, int rc) {
  static_cast<MosquittoClient*>(self)->connack_ = rc;
}

// Collects the message ids that Publish handed out, until Service passes them to its caller.
void MosquittoClient::OnPublish(mosquitto*, void* self, int mid) {
  static_cast<MosquittoClient*>(self)->delivered_.push_back(mid);
}

// Starts from a new handle and cleared state, so ids and answers of an earlier session cannot be
// taken for this one's. Each failure leaves mosq_ null and a reason in *why.
bool MosquittoClient::Connect(std::string* why) {
  Drop();
  delivered_.clear();
  connack_ = -1;
  mosq_ = mosquitto_new(settings_.clientId.c_str(), true, this);
  if (!mosq_) {
    *why = "cannot create the MQTT client";
    return false;
  }
  mosquitto_connect_callback_set(mosq_, OnConnect);
  mosquitto_publish_callback_set(mosq_, OnPublish);
  // Every round goes out as soon as it is queued.
  mosquitto_int_option(mosq_, MOSQ_OPT_TCP_NODELAY, 1);
  // Lets the library keep up to 65535 QoS 1 and 2 messages in flight before it holds further ones
  // back.
  mosquitto_int_option(mosq_, MOSQ_OPT_SEND_MAXIMUM, 65535);
  const Message& will = settings_.will;
  // The will and the login travel in the CONNECT packet, so both must be set before
  // mosquitto_connect, as must TLS.
  int rc = mosquitto_will_set(mosq_, will.topic.c_str(), static_cast<int>(will.payload.size()),
                              will.payload.data(), will.qos, will.retain);
  if (rc == MOSQ_ERR_SUCCESS && !settings_.user.empty()) {
    rc = mosquitto_username_pw_set(mosq_, settings_.user.c_str(),
                                   settings_.password ? settings_.password->c_str() : nullptr);
  }
  if (rc == MOSQ_ERR_SUCCESS && settings_.tls) {
    const bool ownCa = !settings_.caFile.empty();
    rc = mosquitto_tls_set(
        mosq_, ownCa ? settings_.caFile.c_str() : nullptr, ownCa ? nullptr : "/etc/ssl/certs",
        settings_.certFile.empty() ? nullptr : settings_.certFile.c_str(),
        settings_.keyFile.empty() ? nullptr : settings_.keyFile.c_str(), nullptr);
  }
  if (rc == MOSQ_ERR_SUCCESS)
    rc = mosquitto_connect(mosq_, settings_.host.c_str(), settings_.port, settings_.keepAliveS);
  if (rc != MOSQ_ERR_SUCCESS) {
    *why = ErrorText(rc);
    Drop();
    return false;
  }
  // The session counts once the broker accepted it (CONNACK).
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnackLimitMs);
  std::vector<int> ignored;
  while (connack_ < 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          until - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      *why = "no answer from the broker";
      Drop();
      return false;
    }
    if (!Service(static_cast<int>(left), &ignored, why)) {
      // On a refusal the callback may have stored the broker's code before the read failed; its
      // text says more than the library's general error.
      if (connack_ > 0) *why = mosquitto_connack_string(connack_);
      Drop();
      return false;
    }
  }
  if (connack_ != 0) {
    *why = mosquitto_connack_string(connack_);
    Drop();
    return false;
  }
  return true;
}

bool MosquittoClient::Publish(const Message& message, int* id) {
  if (!mosq_) return false;
  const int rc =
      mosquitto_publish(mosq_, id, message.topic.c_str(), static_cast<int>(message.payload.size()),
                        message.payload.data(), message.qos, message.retain);
  return rc == MOSQ_ERR_SUCCESS;
}

bool MosquittoClient::Service(int timeoutMs, std::vector<int>* delivered, std::string* why) {
  if (!mosq_) return false;
  const int sock = mosquitto_socket(mosq_);
  if (sock < 0) {
    *why = "connection closed";
    return false;
  }
  // Write readiness is asked for only while output is pending; otherwise a writable socket would
  // end every poll at once.
  pollfd fds[2] = {
      {sock, static_cast<short>(POLLIN | (mosquitto_want_write(mosq_) ? POLLOUT : 0)), 0},
      {wakeRead_, POLLIN, 0}};
  const int n = ::poll(fds, wakeRead_ >= 0 ? 2 : 1, timeoutMs);
  if (n < 0 && errno != EINTR) {
    *why = std::strerror(errno);
    return false;
  }
  // With the socket polled alone, fds[1].revents keeps its initial 0 and this test is false.
  if (n > 0 && (fds[1].revents & POLLIN)) {
    char drain[64];
    while (::read(wakeRead_, drain, sizeof drain) > 0) {
    }
  }
  int rc = MOSQ_ERR_SUCCESS;
  if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) rc = mosquitto_loop_read(mosq_, 1);
  // Asked again after the read, since handling input can leave something to send.
  if (rc == MOSQ_ERR_SUCCESS && mosquitto_want_write(mosq_)) rc = mosquitto_loop_write(mosq_, 1);
  if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop_misc(mosq_);  // keep-alive
  // Handed over before the error check, so deliveries confirmed just before a failure are still
  // reported.
  delivered->insert(delivered->end(), delivered_.begin(), delivered_.end());
  delivered_.clear();
  if (rc != MOSQ_ERR_SUCCESS) {
    *why = ErrorText(rc);
    return false;
  }
  return true;
}

void MosquittoClient::Disconnect(bool clean) {
  if (mosq_ && clean) {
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
  // A failed write on a full pipe does no harm: the bytes already in it will wake the poll.
  [[maybe_unused]] const auto n = ::write(wakeWrite_, &byte, 1);
}

}  // namespace cli::publish

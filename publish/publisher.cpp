// SPDX-License-Identifier: Apache-2.0
#include "publish/publisher.h"

namespace publish {

namespace {
// Runs one thread that drives the broker session, while callers touch only the queue and the
// flags, under mutex_. Run connects, hands over messages until the window is full, services the
// client and books the deliveries, and starts a new session after a loss. Callers change the queue
// first and then wake the client, since the thread may be waiting inside Service. Connect, Service
// and Disconnect run without the mutex, so a slow network does not hold up PushRound.
constexpr int kIdleServiceMs = 1000;  // keep-alive work while nothing is queued
}

Publisher::Publisher(std::unique_ptr<BrokerClient> client, QueueLimits limits, Backoff backoff)
    : client_(std::move(client)), backoff_(backoff), queue_(limits, kWindow) {
  // Started in the body, once the members Run uses are constructed.
  thread_ = std::thread([this] { Run(); });
}

Publisher::~Publisher() { Close(); }

void Publisher::SetStatus(Message status) {
  {
    std::lock_guard lock(mutex_);
    queue_.SetStatus(std::move(status));
  }
  client_->Wake();
}

bool Publisher::PushRound(std::vector<Message> messages) {
  bool dropped;
  {
    std::lock_guard lock(mutex_);
    dropped = queue_.PushRound(std::move(messages));
  }
  client_->Wake();
  return dropped;
}

bool Publisher::WaitDelivered(std::chrono::milliseconds ms) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, ms, [&] { return queue_.AllDelivered() || gaveUp_; });
  // Asked again, since the wait also ends on a timeout or when the publisher gave up.
  return queue_.AllDelivered();
}

void Publisher::Close() {
  bool clean;
  {
    std::lock_guard lock(mutex_);
    if (closing_ && !thread_.joinable()) return;
    closing_ = true;
    clean = connected_ && queue_.AllDelivered();
  }
  // Ends the pause between connect attempts; the client calls below end a wait inside the client
  // itself.
  changed_.notify_all();
  // Only a session with nothing left to say gets its orderly end; anything
  // else (a connect held up by a silent host included) is given up now.
  if (clean)
    client_->Wake();
  else
    client_->Abandon();
  if (thread_.joinable()) thread_.join();
}

std::optional<std::string> Publisher::gaveUp() const {
  std::lock_guard lock(mutex_);
  return gaveUp_;
}

std::uint64_t Publisher::dropped() const {
  std::lock_guard lock(mutex_);
  return queue_.dropped();
}

std::size_t Publisher::waiting() const {
  std::lock_guard lock(mutex_);
  return queue_.rounds();
}

bool Publisher::connected() const {
  std::lock_guard lock(mutex_);
  return connected_;
}

std::vector<std::string> Publisher::TakeNotes() {
  std::lock_guard lock(mutex_);
  return std::exchange(notes_, {});
}

Publisher::Look Publisher::TakeLook() {
  std::lock_guard lock(mutex_);
  return {std::exchange(notes_, {}), queue_.dropped(), gaveUp_};
}

void Publisher::Note(std::string text) { notes_.push_back(std::move(text)); }

void Publisher::Run() {
  std::unique_lock lock(mutex_);
  std::vector<int> delivered;
  while (!closing_) {
    if (!connected_) {
      lock.unlock();
      std::string why;
      const Opened opened = client_->Connect(&why);
      lock.lock();
      if (closing_) break;
      if (opened == Opened::Never) {
        gaveUp_ = why;
        changed_.notify_all();
        break;
      }
      if (opened == Opened::Yes) {
        connected_ = true;
        backoff_.Reset();
        // A first connect that works at once stays silent; one after a failure or a loss is noted.
        if (everConnected_ || !lastFailure_.empty()) Note("publish: connected to the broker");
        everConnected_ = true;
        lastFailure_.clear();
        continue;
      }
      const auto wait = backoff_.Next();
      // Every failure once, not every attempt of a long outage.
      if (why != lastFailure_)
        Note("publish: cannot reach the broker: " + why + " (trying again, at most every 30 s)");
      lastFailure_ = why;
      changed_.wait_for(lock, wait, [&] { return closing_; });
      continue;
    }

    bool handedFailed = false;
    // The lock is held from Next to Handed: next points into the queue, and a PushRound in between
    // could drop that very round.
    while (const Message* next = queue_.Next()) {
      int id = 0;
      if (!client_->Publish(*next, &id)) {
        handedFailed = true;
        break;
      }
      queue_.Handed(id);
    }
    // After a failed hand-over Service gets no time to wait; it is called for deliveries already
    // in and the reason of the loss.
    const int timeout = handedFailed ? 0 : kIdleServiceMs;
    lock.unlock();
    delivered.clear();
    std::string why;
    const bool alive = client_->Service(timeout, &delivered, &why);
    lock.lock();
    // Booked before SessionLost, which forgets the ids; the other way round, messages the broker
    // already has would be sent again.
    for (const int id : delivered) queue_.Delivered(id);
    if (!alive || handedFailed) {
      connected_ = false;
      queue_.SessionLost();
      lock.unlock();
      client_->Disconnect(false);
      lock.lock();
      if (closing_) break;
      Note("publish: lost the broker: " + (why.empty() ? std::string("connection closed") : why));
      lastFailure_ = why;
      const auto wait = backoff_.Next();
      changed_.wait_for(lock, wait, [&] { return closing_; });
    }
    changed_.notify_all();
  }
  if (connected_) {
    // Asked again, as deliveries may have come in since Close looked.
    const bool clean = queue_.AllDelivered();
    lock.unlock();
    client_->Disconnect(clean);
  }
}

}  // namespace publish

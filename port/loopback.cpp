// SPDX-License-Identifier: Apache-2.0
#include "port/loopback.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace port {
namespace {

// The two directions of one line and whether each end is still there.
struct Line {
  // Guards every field below; both ends lock it, so each call sees one consistent state of the
  // line.
  std::mutex mutex;
  std::condition_variable arrived;
  // Indexed by the reader: side 0 writes into toEnd[1] and reads from toEnd[0].
  std::deque<std::uint8_t> toEnd[2];  // bytes waiting to be read by end i
  bool open[2] = {true, true};
  unsigned lineErrors[2] = {0, 0};  // LineError bits end i has yet to take
};

class LoopbackEnd final : public Port {
 public:
  LoopbackEnd(std::shared_ptr<Line> line, int side) : line_(std::move(line)), side_(side) {}
  ~LoopbackEnd() override {
    std::lock_guard lock(line_->mutex);
    // Only the flag changes. The shared Line lives on with the other end, which can still read the
    // bytes already queued for it.
    line_->open[side_] = false;
    line_->arrived.notify_all();
  }

  // The queue has no size limit, so a write never waits for room and the timeout goes unused. The
  // result is all of count, or 0 once the other end is gone.
  int Write(const std::uint8_t* bytes, int count, int) override {
    if (count <= 0) return 0;
    std::lock_guard lock(line_->mutex);
    if (!line_->open[1 - side_]) return 0;
    line_->toEnd[1 - side_].insert(line_->toEnd[1 - side_].end(), bytes, bytes + count);
    line_->arrived.notify_all();
    return count;
  }

  int InQueue() override {
    std::lock_guard lock(line_->mutex);
    return static_cast<int>(Incoming().size());
  }

  int ReadNow(std::uint8_t* buffer, int max) override {
    std::lock_guard lock(line_->mutex);
    auto& in = Incoming();
    const int n = std::min<int>(max, static_cast<int>(in.size()));
    for (int i = 0; i < n; ++i) {
      buffer[i] = in.front();
      in.pop_front();
    }
    return n;
  }

  void PurgeInput() override {
    std::lock_guard lock(line_->mutex);
    Incoming().clear();
  }

  WaitResult WaitReadable(int timeoutMs) override {
    std::unique_lock lock(line_->mutex);
    // The hang-up is part of the condition so that destroying the other end wakes a waiting reader
    // at once instead of leaving it to time out.
    line_->arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return !Incoming().empty() || !line_->open[1 - side_]; });
    // Data is tested before the hang-up: with 3 bytes queued and the other end gone, the result
    // stays Readable until they are read, then becomes HungUp.
    if (!Incoming().empty()) return WaitResult::Readable;
    return line_->open[1 - side_] ? WaitResult::TimedOut : WaitResult::HungUp;
  }

  bool HungUp() const override {
    std::lock_guard lock(line_->mutex);
    return !line_->open[1 - side_];
  }

  unsigned TakeLineErrors() override {
    std::lock_guard lock(line_->mutex);
    // Reads and clears in one step, so each error is reported once.
    return std::exchange(line_->lineErrors[side_], 0u);
  }

  void Disturb(unsigned lineErrors) {
    std::lock_guard lock(line_->mutex);
    // Bits add up until taken: 1 and then 2 are read as 3.
    line_->lineErrors[1 - side_] |= lineErrors;
  }

 private:
  std::deque<std::uint8_t>& Incoming() { return line_->toEnd[side_]; }

  std::shared_ptr<Line> line_;
  const int side_;
};

std::mutex servicesMutex;
std::map<std::string, LoopbackService>& Services() {
  // Built on first use, so registering does not depend on the order in which static objects are
  // initialized.
  static std::map<std::string, LoopbackService> services;
  return services;
}

}  // namespace

LoopbackLine MakeLoopbackLine() {
  auto line = std::make_shared<Line>();
  return {std::make_unique<LoopbackEnd>(line, 0), std::make_unique<LoopbackEnd>(line, 1)};
}

// rfind from position 0 can match only at the start: "sim:a" passes, "simple" does not.
bool IsLoopbackName(const std::string& name) { return name == "sim" || name.rfind("sim:", 0) == 0; }

void RegisterLoopback(const std::string& name, LoopbackService service) {
  std::lock_guard lock(servicesMutex);
  Services()[name] = std::move(service);
}

void UnregisterLoopback(const std::string& name) {
  std::lock_guard lock(servicesMutex);
  Services().erase(name);
}

std::vector<std::string> LoopbackNames() {
  std::lock_guard lock(servicesMutex);
  std::vector<std::string> names;
  for (const auto& [name, service] : Services()) names.push_back(name);
  return names;
}

std::unique_ptr<Port> OpenLoopback(const std::string& name, OpenError* error) {
  OpenError ignored;
  OpenError& e = error ? *error : ignored;
  e.path = name;
  // Under the lock, so a service cannot be unregistered (and its owner
  // destroyed) while it takes the line.
  std::lock_guard lock(servicesMutex);
  const auto found = Services().find(name);
  if (found == Services().end()) {
    e.failure = OpenFailure::NotFound;
    return nullptr;
  }
  LoopbackLine line = MakeLoopbackLine();
  // The service runs with servicesMutex held, so it must not register, unregister, list or open
  // loopback names on this thread: the mutex is not recursive.
  if (!found->second(std::move(line.deviceEnd))) {
    e.failure = OpenFailure::Busy;
    return nullptr;
  }
  // A member of a local is not moved implicitly on return, and a unique_ptr cannot be copied.
  return std::move(line.toolEnd);
}

bool DisturbLoopback(Port& end, unsigned lineErrors) {
  auto* loopback = dynamic_cast<LoopbackEnd*>(&end);
  if (loopback) loopback->Disturb(lineErrors);
  return loopback != nullptr;
}

}  // namespace port

// SPDX-License-Identifier: Apache-2.0
#pragma once
// A reader on an in-process line that says yes to everything but does not
// take all of it: it keeps its antenna power whatever is written, and its
// tags keep their EPC bank. For the read-back checks.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "port/loopback.h"
#include "sim/reader_state.h"
#include "wire/frame.h"

// Answers commands sent to a loopback port as the simulator would, but undoes part of what they
// changed. Each opened connection gets its own thread running Serve, which cuts whole frames out
// of the byte stream and passes each to sim::AnswerCommand on state_. The first parameter byte and
// the tags' EPC banks are then put back before the reply goes out, so a write is answered normally
// and a later read shows the old value. The destructor unregisters the name before it stops and
// joins the threads.
class StubbornReader {
 public:
  explicit StubbornReader(std::string name, int tags = 1) : name_(std::move(name)) {
    state_.SetTagCount(tags);
    port::RegisterLoopback(name_, [this](std::unique_ptr<port::Port> end) {
      std::lock_guard lock(mutex_);
      threads_.emplace_back(
          [this, end = std::shared_ptr<port::Port>(std::move(end))] { Serve(*end); });
      return true;
    });
  }
  ~StubbornReader() {
    port::UnregisterLoopback(name_);
    stop_ = true;
    std::lock_guard lock(mutex_);
    for (auto& t : threads_) t.join();
  }
  const std::string& name() const { return name_; }

 private:
  void Serve(port::Port& line) {
    std::vector<std::uint8_t> pending;
    while (!stop_) {
      // The 20 ms limit lets the loop look at stop_ again on a quiet line; the destructor's join
      // waits for that.
      const auto wait = line.WaitReadable(20);
      if (wait == port::WaitResult::HungUp) return;
      if (wait != port::WaitResult::Readable) continue;
      std::uint8_t chunk[256];
      const int n = line.ReadNow(chunk, sizeof chunk);
      pending.insert(pending.end(), chunk, chunk + n);
      for (;;) {
        while (!pending.empty() && pending[0] != wire::kCommandHeader)
          pending.erase(pending.begin());
        // The size is read from the frame's head, so six bytes must be there first. A seven-byte
        // command cut after six stays in pending until the next chunk.
        if (pending.size() < 6) break;
        const auto size = static_cast<std::size_t>(wire::CommandFrameSize(pending.data()));
        if (pending.size() < size) break;
        std::vector<std::uint8_t> frame(pending.begin(), pending.begin() + size);
        pending.erase(pending.begin(), pending.begin() + size);
        // Copied before the call, because AnswerCommand works on state_ itself and the old values
        // would be gone afterwards.
        const auto kept = state_;
        auto reply = sim::AnswerCommand(state_, frame);
        state_.parameters[0] = kept.parameters[0];  // the power stays
        for (std::size_t t = 0; t < state_.tags.size(); ++t)
          state_.tags[t].banks[sim::kEpcBank] = kept.tags[t].banks[sim::kEpcBank];
        if (reply) line.Write(reply->data(), static_cast<int>(reply->size()), 1000);
      }
    }
  }

  std::string name_;
  sim::ReaderState state_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::thread> threads_;
};

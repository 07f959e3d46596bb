// SPDX-License-Identifier: Apache-2.0
#pragma once
// The device end of a pseudo-terminal line as a port::Port, for the
// virtual reader to serve: clients open SlavePath() like any serial device.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "port/port.h"
#include "sim/pseudo_terminal.h"

namespace sim {

class PtyLine final : public port::Port {
 public:
  // A new pseudo-terminal; null when the system has none to give.
  static std::unique_ptr<PtyLine> Open();
  ~PtyLine() override;

  const std::string& SlavePath() const { return pty_.slavePath; }

  int Write(const std::uint8_t* bytes, int count, int timeoutMs) override;
  int InQueue() override;
  int ReadNow(std::uint8_t* buffer, int max) override;
  void PurgeInput() override;
  // Also frees the line from a tool that died holding it (see
  // PseudoTerminal::ClearAbandonedExclusive), at most once per call period
  // of the serving loop.
  port::WaitResult WaitReadable(int timeoutMs) override;
  bool HungUp() const override { return hungUp_; }

 private:
  PtyLine() = default;

  PseudoTerminal pty_;
  std::atomic<bool> hungUp_{false};
  std::chrono::steady_clock::time_point lastExclusiveCheck_{};
};

}  // namespace sim

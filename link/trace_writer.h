#pragma once
// A frame tap that writes the shared trace line format to a stream, with
// milliseconds counted from the writer's creation.
#include <ostream>

#include "link/exchange.h"

namespace exchange {

class TraceWriter : public Tap {
 public:
  explicit TraceWriter(std::ostream& out, bool revealSecrets = false);
  void OnFrame(const TapEvent& event) override;

 private:
  std::ostream& out_;
  const bool revealSecrets_;
  const Clock::time_point start_;
};

}  // namespace exchange

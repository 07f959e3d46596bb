// SPDX-License-Identifier: Apache-2.0
#pragma once
// The wait between attempts to reach the broker: 1 s, doubling up to 30 s,
// back to 1 s once a session was opened.
#include <algorithm>
#include <chrono>

namespace publish {

class Backoff {
 public:
  using Duration = std::chrono::milliseconds;
  explicit Backoff(Duration first = std::chrono::seconds(1),
                   Duration most = std::chrono::seconds(30))
      : first_(first), most_(most), next_(first) {}
  Duration Next() {
    const Duration now = next_;
    next_ = std::min(next_ * 2, most_);
    return now;
  }
  void Reset() { next_ = first_; }

 private:
  Duration first_, most_, next_;
};

}  // namespace publish

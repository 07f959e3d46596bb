// SPDX-License-Identifier: Apache-2.0
// Builds without libmosquitto (the Windows cross-build): no publisher, and
// whoever offers publishing says so before anything is sent.
#include "publish/round_publisher.h"

namespace publish {

std::unique_ptr<RoundPublisher> StartRoundPublisher(const Settings&, const ReaderFacts&, Notes) {
  return nullptr;
}

bool Available() { return false; }

}  // namespace publish

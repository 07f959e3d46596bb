// SPDX-License-Identifier: Apache-2.0
#pragma once
// Inventory rounds to an MQTT broker, as one consumer of rounds among
// others: each round goes to <prefix>/<reader id>/reads, tag arrivals and
// departures to .../events, and the reader's state, retained, to
// .../status. Taking a round never waits for the broker.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "publish/publish_settings.h"
#include "reader/round.h"

namespace publish {

// What the status message tells about the reader, from whoever identified it.
struct ReaderFacts {
  std::string port;  // the name it was opened by
  unsigned address = 0;
  std::string version;
};

// What the publisher has to say, for its user to show: a note (how the
// broker is reached, a summary), or a problem (a full queue, a broker that
// cannot be used at all), each as "publish: ..." without a program name.
struct Notes {
  std::function<void(std::string_view)> note;
  std::function<void(std::string_view)> problem;
};

class RoundPublisher : public reader::RoundSink {
 public:
  // Take() queues the round's messages and is false once the broker cannot
  // be used at all (said as a problem, once).

  // The offline status, then waits for the queue: as long as it takes while
  // waitForAll and not stopped(), else up to 5 s; then disconnects at once,
  // whatever the broker does, and notes a summary. Not at all when the
  // broker cannot be used.
  virtual void Finish(bool waitForAll, const std::function<bool()>& stopped) = 0;
};

// Starts a publisher, which connects in the background, and notes where it
// publishes. An empty settings.readerId is made of the reader's port and
// address, an empty settings.clientId of the host name and the reader id.
// Null in a build without an MQTT library (see Available()).
std::unique_ptr<RoundPublisher> StartRoundPublisher(const Settings& settings,
                                                    const ReaderFacts& reader, Notes notes);
// False in a build without an MQTT library.
bool Available();

}  // namespace publish

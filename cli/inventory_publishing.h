// SPDX-License-Identifier: Apache-2.0
#pragma once
// "inventory --publish": the inventory loop's one door into cli/publish/.
// Each round goes to <prefix>/<reader id>/reads, tag arrivals and
// departures to .../events, and the reader's state, retained, to
// .../status. Builds without an MQTT library say so instead.
#include <chrono>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "reader/inventory.h"

namespace cli {

struct CommandLine;
struct Context;
struct PublishSettings;

// The publishing options checked, nothing connected yet: null without
// --publish, or a usage error message.
std::variant<std::shared_ptr<const PublishSettings>, std::string> PreparePublishing(
    const CommandLine& line);

class InventoryPublishing {
 public:
  virtual ~InventoryPublishing() = default;
  // One answered round's records, read at `at`; never waits for the broker.
  // kExitOk, or kExitBrokerRefused (said on stderr) once the broker cannot
  // be used at all: the inventory ends.
  virtual int Round(const Context& c, std::chrono::system_clock::time_point at,
                    const std::vector<reader::TagRecord>& records) = 0;
  // The offline status, then waits for the queue: as long as it takes for
  // a bounded watch, else (and once stopped) up to 5 s; then disconnects
  // at once, whatever the broker does. Not at all when the broker cannot
  // be used.
  virtual void Finish(const Context& c, bool boundedWatch) = 0;
};

// Reads the reader's identity for the status and starts the publisher
// (which connects in the background). Null with *exitCode set when the
// reader does not answer.
std::unique_ptr<InventoryPublishing> StartPublishing(Context& c, const PublishSettings& settings,
                                                     int* exitCode);

}  // namespace cli

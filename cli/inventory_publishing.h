// SPDX-License-Identifier: Apache-2.0
#pragma once
// "inventory --publish": the inventory loop's door into publish/. Builds
// without an MQTT library refuse the options instead.
#include <memory>
#include <string>
#include <variant>

#include "publish/publish_settings.h"
#include "publish/round_publisher.h"

namespace cli {

struct Context;

// Starts the publisher for the reader of this run (identified before the
// command, or now with --address), its notes on stderr. Null with
// *exitCode set when the reader does not answer.
std::unique_ptr<publish::RoundPublisher> StartPublishing(Context& c,
                                                         const publish::Settings& settings,
                                                         int* exitCode);

}  // namespace cli

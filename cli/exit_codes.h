// SPDX-License-Identifier: Apache-2.0
#pragma once
// The exit status of uhfctl: one code per class of failure, so scripts can
// tell "fix the command line" from "check the cable" from "the tag is bad".
#include "reader/outcome.h"

namespace cli {

enum ExitCode : int {
  kExitOk = 0,
  kExitFailed = 1,           // anything not covered below (e.g. stdout closed)
  kExitUsage = 2,            // bad arguments or input file: nothing was sent
  kExitPortUnavailable = 3,  // the port could not be opened
  kExitNoReply = 4,          // no reply, the port went away, a frame not written
  kExitRefused = 5,          // the reader answered with a failure, or too short
  kExitMismatch = 6,         // read-back differs from what was written
  kExitBrokerRefused = 7,    // inventory --publish: the broker cannot be used as set up
                             // (credentials, its certificate): retrying does not help
  kExitCrowded = 8,          // several tags answered a write meant for one: nothing written
  kExitInterrupted = 130,    // SIGINT/SIGTERM ended a one-shot command
  kExitOutputGone = 141,     // stdout's reader went away (| head): 128 + SIGPIPE, as
                             // for any program a closed pipe ends
};

// The class of an operation's failure.
inline int ExitCodeOf(reader::Failure failure) {
  switch (failure) {
    case reader::Failure::None: return kExitOk;
    case reader::Failure::Refused:
    case reader::Failure::Incomplete: return kExitRefused;
    case reader::Failure::NoReply:
    case reader::Failure::PortClosed:
    case reader::Failure::PortLost:
    case reader::Failure::NotWritten: return kExitNoReply;
  }
  return kExitFailed;
}

}  // namespace cli

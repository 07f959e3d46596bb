// SPDX-License-Identifier: Apache-2.0
#include <optional>

#include "port/com_names.h"
#include "port/device.h"
#include "port/loopback.h"
#include "port/net_port.h"
#include "port/port.h"

namespace port {

std::unique_ptr<Port> Open(const std::string& name, int baud, OpenError* error) {
  OpenError ignored;
  OpenError& e = error ? *error : ignored;
  e = OpenError{};
  if (IsLoopbackName(name)) return OpenLoopback(name, &e);
  if (IsNetworkName(name)) return OpenNetwork(name, baud, &e);
  const auto n = ComNumber(name);
  e.path = n ? ComDeviceName(*n) : name;
  if (n && e.path.empty()) {
    // The link's pseudo-terminal lost its publisher: there is nothing
    // behind the name, so say which name and why.
    e.path = ComPortName(*n);
    e.failure = OpenFailure::Unpublished;
    return nullptr;
  }
  return OpenDevice(e.path, baud, &e);
}

}  // namespace port

std::string ComPortName(int n) { return "COM" + std::to_string(n); }

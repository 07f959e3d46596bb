// SPDX-License-Identifier: Apache-2.0
#include <cctype>
#include <optional>

#include "port/com_names.h"
#include "port/device.h"
#include "port/loopback.h"
#include "port/net_port.h"
#include "port/port.h"

namespace port {
namespace {

// n of a name "COMn" (any letter case, n >= 1).
std::optional<int> ComNumber(const std::string& name) {
  if (name.size() < 4) return std::nullopt;
  for (int i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return std::nullopt;
  int n = 0;
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i])) || n > 100000) return std::nullopt;
    n = n * 10 + (name[i] - '0');
  }
  if (n < 1) return std::nullopt;
  return n;
}

}  // namespace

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

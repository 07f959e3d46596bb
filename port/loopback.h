// SPDX-License-Identifier: Apache-2.0
#pragma once
// An in-process serial line: two connected ends, each a Port. What one end
// writes, the other reads; destroying one end hangs up the other. Services
// (the in-process virtual reader) register under a name beginning "sim",
// and port::Open("sim...") hands the tool a new line to that service.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "port/port.h"

namespace port {

struct LoopbackLine {
  std::unique_ptr<Port> toolEnd;
  std::unique_ptr<Port> deviceEnd;
};
LoopbackLine MakeLoopbackLine();

// Gets the device end of each new line opened by name; returns false to
// refuse it (the tool then sees Busy).
using LoopbackService = std::function<bool(std::unique_ptr<Port> deviceEnd)>;

// "sim" and names beginning "sim:".
bool IsLoopbackName(const std::string& name);
// Replaces any service of that name.
void RegisterLoopback(const std::string& name, LoopbackService service);
void UnregisterLoopback(const std::string& name);
// The names served now, for port lists.
std::vector<std::string> LoopbackNames();

// Makes the other end of a loopback line see line errors (LineError bits),
// as a noisy wire would; false when end is no loopback end.
bool DisturbLoopback(Port& end, unsigned lineErrors);

// A new line to the service of that name; NotFound when none serves it.
std::unique_ptr<Port> OpenLoopback(const std::string& name, OpenError* error);

}  // namespace port

// SPDX-License-Identifier: Apache-2.0
#pragma once
// What each platform backend supplies to port::Open: the device behind a
// path or name, opened with the reader's line settings.
#include <memory>
#include <string>

#include "port/port.h"

namespace port {

std::unique_ptr<Port> OpenDevice(const std::string& path, int baud, OpenError* error);

}  // namespace port

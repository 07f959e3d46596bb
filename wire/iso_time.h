// SPDX-License-Identifier: Apache-2.0
#pragma once
// Wall-clock times as the tools print and export them.
#include <chrono>
#include <string>

namespace wire {

// UTC to the millisecond, ISO 8601: "2026-05-01T12:00:00.123Z".
std::string IsoTime(std::chrono::system_clock::time_point at);

}  // namespace wire

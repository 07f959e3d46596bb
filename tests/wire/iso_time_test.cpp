// SPDX-License-Identifier: Apache-2.0
#include "wire/iso_time.h"

#include <gtest/gtest.h>

namespace {

// The millisecond count 1714564800123 ends in 123, which must survive as the fraction .123 before
// the Z.
TEST(IsoTime, TimesAreUtcWithMilliseconds) {
  EXPECT_EQ(wire::IsoTime(
                std::chrono::system_clock::time_point(std::chrono::milliseconds(1714564800123))),
            "2024-05-01T12:00:00.123Z");
}

}  // namespace

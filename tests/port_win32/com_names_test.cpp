// SPDX-License-Identifier: Apache-2.0
// COM naming on Windows and how Open maps a name to a device.
#include <gtest/gtest.h>

#include "port/com_names.h"
#include "port/port.h"

namespace {

TEST(ComDeviceName, PlainUpToNineDeviceNamespaceFromTen) {
  EXPECT_EQ(port::ComDeviceName(1), "COM1");
  EXPECT_EQ(port::ComDeviceName(3), "COM3");
  EXPECT_EQ(port::ComDeviceName(9), "COM9");
  EXPECT_EQ(port::ComDeviceName(10), "\\\\.\\COM10");
  EXPECT_EQ(port::ComDeviceName(12), "\\\\.\\COM12");
}

// No port of these names exists in the test's Wine prefix, so each open
// fails and reports the device it tried.
TEST(OpenByName, ComNamesMapAnyCaseOtherNamesAreUsedAsGiven) {
  struct Case {
    const char* name;
    const char* path;
  };
  const Case cases[] = {
      {"COM7", "COM7"},
      {"com7", "COM7"},
      {"Com12", "\\\\.\\COM12"},
      {"COM250", "\\\\.\\COM250"},
      {"\\\\.\\COM251", "\\\\.\\COM251"},
      {"COM0", "COM0"},
      {"COM7x", "COM7x"},
  };
  for (const Case& c : cases) {
    port::OpenError error;
    EXPECT_EQ(port::Open(c.name, 9600, &error), nullptr) << c.name;
    EXPECT_EQ(error.path, c.path) << c.name;
  }
}

}  // namespace

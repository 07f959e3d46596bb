// SPDX-License-Identifier: Apache-2.0
// The one-line reasons shown when a port will not open.
#include <gtest/gtest.h>

#include <cerrno>

#include "port/port.h"

namespace {

using port::Describe;
using port::OpenError;
using port::OpenFailure;

// Builds OpenError values by hand and compares the whole line Describe makes of them, so no port
// is opened. The table leaves the system code at its default, and Other then ends after "cannot
// open"; the last test sets a code and expects the system's own words in parentheses. Permission
// denied is tested apart because its text depends on the platform.
TEST(DescribeOpenError, OneLinePerFailure) {
  struct Case {
    OpenFailure failure;
    const char* holder;
    const char* expected;
  };
  const Case cases[] = {
      {OpenFailure::NotFound, "", "COM3: not found"},
      {OpenFailure::Busy, "", "COM3: in use by another program"},
      {OpenFailure::Busy, "uhfdesk (pid 42)", "COM3: in use by another program (uhfdesk (pid 42))"},
      {OpenFailure::NotSerial, "", "COM3: not a serial device"},
      {OpenFailure::BadSettings, "", "COM3: line settings refused"},
      {OpenFailure::Other, "", "COM3: cannot open"},
  };
  for (const Case& c : cases) {
    OpenError error;
    error.failure = c.failure;
    error.path = "COM3";
    error.holder = c.holder;
    EXPECT_EQ(Describe(error), c.expected);
  }
}

TEST(DescribeOpenError, PermissionHintOnlyWhereAGroupGrantsAccess) {
  // Code 13 is set here, yet neither expected line carries system text: this failure has fixed
  // wording.
  OpenError error{OpenFailure::PermissionDenied, 13, "/dev/ttyUSB0", {}};
#ifdef _WIN32
  EXPECT_EQ(Describe(error), "/dev/ttyUSB0: permission denied");
#else
  EXPECT_EQ(Describe(error),
            "/dev/ttyUSB0: permission denied (add your user to the dialout group: "
            "sudo usermod -aG dialout $USER, then log in again)");
#endif
}

TEST(DescribeOpenError, OtherFailuresCarryTheSystemText) {
#ifdef _WIN32
  const int code = 31;  // ERROR_GEN_FAILURE
#else
  const int code = EIO;
#endif
  const std::string line = Describe(OpenError{OpenFailure::Other, code, "COM3", {}});
  // rfind from position 0 can match only at the start, so this is a prefix test.
  ASSERT_EQ(line.rfind("COM3: cannot open (", 0), 0u) << line;
  // System text varies with platform and language, so only its presence is checked: the line must
  // be longer than one with empty parentheses.
  EXPECT_GT(line.size(), std::string("COM3: cannot open ()").size()) << line;
  EXPECT_EQ(line.back(), ')');
  EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  // Windows messages usually end in a full stop and a line break; neither may be left before the
  // closing parenthesis.
  EXPECT_EQ(line.find(".)"), std::string::npos) << line;
}

}  // namespace

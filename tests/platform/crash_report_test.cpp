// SPDX-License-Identifier: MIT
#include "platform/crash_report.h"

#include <gtest/gtest.h>

namespace otpad {
namespace {

// Checks in a child process that DieOfRandomFailure exits with status 2 after a report that opens
// with the message and an empty line.
TEST(SecureRandomDeathTest, FailureReportGoesToStandardErrorAndEndsWithStatus2) {
  // This style re-executes the test binary for the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(DieOfRandomFailure("open /dev/urandom: no such file or directory"),
              ::testing::ExitedWithCode(2),
              "^fatal error: secure random source failed: open /dev/urandom: no such file or "
              "directory\n\n.");
}

}  // namespace
}  // namespace otpad

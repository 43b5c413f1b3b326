// SPDX-License-Identifier: MIT
// Standard output and error may be in non-blocking mode: the flag belongs to the open pipe, so
// whoever shares it (a parent, a sibling, a terminal left so) can set it. A result far larger
// than the pipe holds still arrives whole, in order and with the usual status.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "pad_layout.h"
#include "run_otpad.h"

namespace otpad::testing {
namespace {

// What a Linux pipe holds by default; every result here is far larger.
constexpr std::size_t kPipeBuffer = 65536;

TEST(NonblockingOutput, LargePadArrivesWhole) {
  constexpr std::int64_t kChunks = 100000;  // 600,000 bytes of pad text
  const RunResult run = RunOtpad({"-generate", "-chunks", "100000"}, NonblockingStdout());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(run.out.size(), 600001u);
  EXPECT_TRUE(IsPadText(std::string_view(run.out).substr(0, run.out.size() - 1), kChunks));
  EXPECT_EQ(run.out.back(), '\n');
}

// Results that are the same every run, so a run on an ordinary pipe shows what to expect.
struct SameResultCase {
  const char* name;
  std::vector<std::string> args;
  bool nonblocking_stdout;  // else standard error is the non-blocking one
};

// `size` letters from `a` to `a` + 25 over and over, starting `shift` letters in.
std::string Letters(std::size_t size, char a, std::size_t shift = 0) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(a + (i + shift) % 26);
  return text;
}

// Arguments stay below the kernel's limit of 128 KiB for each.
const SameResultCase kSameResults[] = {
    {"encryption", {"-encrypt", Letters(100000, 'a'), "-key", Letters(100000, 'A')}, true},
    {"decryption", {"-decrypt", Letters(100000, 'A'), "-key", Letters(100000, 'A', 2)}, true},
    {"rejected option with a long value", {"-chunks", Letters(100000, 'a', 23)}, false},
    {"undefined option with a long name", {"-" + Letters(100000, 'a')}, false},
};

TEST(NonblockingOutput, LargeResultsAreTheSameAsOnABlockingPipe) {
  for (const SameResultCase& c : kSameResults) {
    SCOPED_TRACE(c.name);
    const RunResult expected = RunOtpad(c.args);
    ASSERT_GT((c.nonblocking_stdout ? expected.out : expected.err).size(), kPipeBuffer);

    const RunResult run =
        RunOtpad(c.args, c.nonblocking_stdout ? NonblockingStdout() : NonblockingStderr());
    EXPECT_EQ(run.status, expected.status);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.out.size(), expected.out.size());
    EXPECT_TRUE(run.out == expected.out);
    EXPECT_EQ(run.err.size(), expected.err.size());
    EXPECT_TRUE(run.err == expected.err);
  }
}

}  // namespace
}  // namespace otpad::testing

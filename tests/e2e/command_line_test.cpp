// SPDX-License-Identifier: MIT
// The command line as a user meets it: options, rejections, help, and the generate and
// no-action modes, on the built binary started as "prog".

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "e2e_support.h"
#include "pad_layout.h"
#include "run_otpad.h"

namespace otpad::testing {
namespace {

// Command lines that end in a pad on standard output and nothing on standard error.
struct PadCase {
  std::vector<std::string> args;
  std::int64_t chunks;
};

// The count follows its prefix: 0x0A is 10, 010 is octal 8, 0b11 is 3. A repeated option keeps its
// last value, so 11 then 12 gives 12. A boolean takes a value only after "=": in "-generate false"
// the word ends the parsing and the default 200 stands. In "-encrypt -- -generate" the "--" is the
// message, so -generate is still read, and it wins over -encrypt.
const PadCase kPadCases[] = {
    {{"-generate"}, 200},
    {{"--generate"}, 200},
    {{"-generate", "-chunks", "3"}, 3},
    {{"-chunks", "0", "-generate"}, 0},
    {{"-generate", "-chunks", "-5"}, 0},
    {{"-generate", "-chunks", "0x0A"}, 10},
    {{"-chunks=1_0", "-generate"}, 10},
    {{"-generate", "-chunks", "010"}, 8},
    {{"-generate", "-chunks", "0b11"}, 3},
    {{"-generate", "-chunks", "+0o17"}, 15},
    {{"-generate", "-chunks", "11", "-chunks", "12"}, 12},
    {{"-generate", "false"}, 200},
    {{"-generate", "stop", "-x"}, 200},
    {{"-encrypt", "--", "-generate"}, 200},
    {{"-generate", "-encrypt", "abc"}, 200},
    {{"-generate=1", "-chunks", "25"}, 25},
    {{"-generate=True", "-key", "", "-chunks=2"}, 2},
};

TEST(CommandLine, GeneratesPads) {
  for (const PadCase& c : kPadCases) {
    SCOPED_TRACE(Describe(c.args));
    const RunResult run = RunOtpad(c.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // back() needs a character and size() - 1 would wrap on empty output, so a failure here has to
    // end the test.
    ASSERT_FALSE(run.out.empty());
    ASSERT_EQ(run.out.back(), '\n');
    // Cuts off the line feed printed after the pad; with 0 chunks that is the whole output and an
    // empty view is checked.
    EXPECT_TRUE(IsPadText(std::string_view(run.out).substr(0, run.out.size() - 1), c.chunks));
  }
}

// A chunk is five symbols and a separator, and every tenth separator is a line feed. So 200 chunks
// make 1200 bytes ending in a line feed, and the final one makes two; 3 chunks make 18 bytes
// ending in a space, then the final line feed at index 18.
TEST(CommandLine, DefaultPadEndsWithAnEmptyLineAndShortPadsWithASpace) {
  const RunResult full = RunOtpad({"-generate"});
  EXPECT_EQ(full.out.size(), 200u * 6 + 1);
  EXPECT_EQ(full.out.substr(full.out.size() - 2), "\n\n");
  const RunResult three = RunOtpad({"-generate", "-chunks", "3"});
  ASSERT_EQ(three.out.size(), 19u);
  EXPECT_EQ(three.out.substr(17), " \n");
  EXPECT_NE(full.out.substr(0, 18), three.out.substr(0, 18)) << "two runs drew the same pad";
}

// Command lines that end with standard output empty and an exact standard error.
struct ExactCase {
  std::vector<std::string> args;
  std::string err;
  int status;
};

// Options are read left to right up to the first error or help request: "-x -h" is an error,
// "-help -x" is help. Overflow outranks a stray letter, so 99999999999999999999x is out of range
// while 12x is a parse error. 08 fails because a leading 0 means octal.
const ExactCase kExactCases[] = {
    // The no-action mode: the option list without the header.
    {{}, kOptionList, 0},
    {{"--", "-generate"}, kOptionList, 0},
    {{"-", "-generate"}, kOptionList, 0},
    {{"stop", "-h"}, kOptionList, 0},
    {{"-key", "ABCDE"}, kOptionList, 0},
    {{"-chunks", "5"}, kOptionList, 0},
    {{"-generate", "-generate=false"}, kOptionList, 0},
    {{"-encrypt", "", "-key", "K"}, kOptionList, 0},
    // Help requests: the usage text, status 0, before any mode runs.
    {{"-h"}, kUsage, 0},
    {{"-help"}, kUsage, 0},
    {{"--help"}, kUsage, 0},
    {{"--h"}, kUsage, 0},
    {{"-help=1"}, kUsage, 0},
    {{"-h=anything"}, kUsage, 0},
    {{"-generate", "-h"}, kUsage, 0},
    // Rejections: the message line, then the usage text, status 2.
    {{"-generate", "-chunks", "08"},
     "invalid value \"08\" for flag -chunks: parse error\n" + kUsage,
     2},
    {{"-generate", "-chunks", "abc"},
     "invalid value \"abc\" for flag -chunks: parse error\n" + kUsage,
     2},
    {{"-generate", "-chunks", "9223372036854775808"},
     "invalid value \"9223372036854775808\" for flag -chunks: value out of range\n" + kUsage,
     2},
    {{"-chunks", "99999999999999999999x"},
     "invalid value \"99999999999999999999x\" for flag -chunks: value out of range\n" + kUsage,
     2},
    {{"-chunks", "12x"}, "invalid value \"12x\" for flag -chunks: parse error\n" + kUsage, 2},
    {{"-chunks", "1__0"}, "invalid value \"1__0\" for flag -chunks: parse error\n" + kUsage, 2},
    {{"-chunks", "\xff\n\t\"\\"},
     "invalid value \"\\xff\\n\\t\\\"\\\\\" for flag -chunks: parse error\n" + kUsage,
     2},
    {{"-generate", "-chunks"}, "flag needs an argument: -chunks\n" + kUsage, 2},
    {{"-encrypt"}, "flag needs an argument: -encrypt\n" + kUsage, 2},
    {{"-generate", "-chunks="}, "invalid value \"\" for flag -chunks: parse error\n" + kUsage, 2},
    {{"-generate=yes"}, "invalid boolean value \"yes\" for -generate: parse error\n" + kUsage, 2},
    {{"-generate="}, "invalid boolean value \"\" for -generate: parse error\n" + kUsage, 2},
    {{"---generate"}, "bad flag syntax: ---generate\n" + kUsage, 2},
    {{"-=x"}, "bad flag syntax: -=x\n" + kUsage, 2},
    {{"--=x"}, "bad flag syntax: --=x\n" + kUsage, 2},
    {{"-x"}, "flag provided but not defined: -x\n" + kUsage, 2},
    {{"--verbose=1"}, "flag provided but not defined: -verbose\n" + kUsage, 2},
    {{"-Generate"}, "flag provided but not defined: -Generate\n" + kUsage, 2},
    {{"-gen"}, "flag provided but not defined: -gen\n" + kUsage, 2},
    {{"-generate", "-x"}, "flag provided but not defined: -x\n" + kUsage, 2},
    {{"-x", "-h"}, "flag provided but not defined: -x\n" + kUsage, 2},
    {{"-generate", "-chunks", "1", "-help", "-x"}, kUsage, 0},
};

TEST(CommandLine, ExactStandardErrorAndStatus) {
  for (const ExactCase& c : kExactCases) {
    SCOPED_TRACE(Describe(c.args));
    const RunResult run = RunOtpad(c.args);
    // Holds for the rows with status 0 too: help and the option list go to standard error.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
  }
}

// argv[0] is given apart from the path that is run, so the header must echo it whole, directory
// and space included.
TEST(CommandLine, UsageHeaderNamesArgvZeroUnchanged) {
  const RunResult run = RunProgram(OtpadPath(), {"./some dir/otpad", "-h"});
  EXPECT_EQ(run.err, "Usage of ./some dir/otpad:\n" + kOptionList);
  EXPECT_EQ(run.status, 0);
}

// These counts fit in 64 bits, so parsing accepts them and the memory check has to refuse them. At
// six bytes a chunk the first two exceed a signed 64-bit size; the last needs 600 GB.
TEST(CommandLine, TooManyChunksAreRefusedBeforeAnyDraw) {
  for (const char* count : {"9223372036854775807", "1844674407370955161", "100000000000"}) {
    SCOPED_TRACE(count);
    const RunResult run = RunOtpad({"-generate", "-chunks", count});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // The pattern must match all of standard error, so usage text after the line would fail. Which
    // limit applies depends on the machine, hence the alternatives.
    ASSERT_FALSE(run.err.empty());
    // One line that names what limits the memory.
    EXPECT_THAT(run.err,
                ::testing::MatchesRegex(
                    std::string("otpad: ") + count +
                    " chunks is more than (this machine's memory can hold|the memory available "
                    "now can hold|this process's memory cgroup allows|the address-space limit "
                    "\\(ulimit -v\\) allows|the data-size limit \\(ulimit -d\\) allows): the "
                    "limit is [0-9]+\n"));
  }
}

// /dev/full opens normally but fails writes with ENOSPC. Status 1 sets this apart from the 2 of a
// rejected command line.
TEST(CommandLine, AFailedWriteIsReportedWithStatusOne) {
  const RunResult run = RunOtpad({"-generate"}, StdoutTo("/dev/full"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "otpad: cannot write to standard output: no space left on device\n");
}

// Writing to a pipe without a reader raises SIGPIPE, whose default action kills the process in the
// write, so no error line can follow.
TEST(CommandLine, AClosedPipeEndsTheProcessBySigpipe) {
  const RunResult run = RunOtpad({"-generate"}, StdoutReaderClosed());
  EXPECT_EQ(run.signal, SIGPIPE);
  EXPECT_EQ(run.err, "");
}

// With no argv[0] to rely on, the program must still reach the no-action mode, whose list has no
// header and needs no name.
TEST(CommandLine, EmptyArgumentVectorStillRuns) {
  const RunResult run = RunProgram(OtpadPath(), {});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, kOptionList);
}

}  // namespace
}  // namespace otpad::testing

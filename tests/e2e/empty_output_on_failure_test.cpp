// SPDX-License-Identifier: MIT
// A run that fails writes nothing to standard output: a rejected command line, whatever valid
// options came before the bad one, and a pad whose random source fails part way through.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "run_otpad.h"

namespace otpad::testing {
namespace {

// Valid options that would each make the program print something or run a mode.
const std::vector<std::string> kBefore[] = {
    {},
    {"-generate"},
    {"-generate", "-chunks", "3"},
    {"--generate=true", "-chunks=0x0A"},
    {"-encrypt", "hello"},
    {"-encrypt", "hello", "-key", "ABCDE"},
    {"-encrypt", "--"},
    {"-decrypt", "HFNOS", "-key", "ABCDEFGHIJ"},
    {"-decrypt", "XYZ"},
    {"-key", "K", "-chunks", "5"},
};

struct BadOption {
  std::vector<std::string> args;
  std::string message;   // the message line, without its line feed
  bool may_be_followed;  // false when it takes the next argument as its value
};

const BadOption kBadOptions[] = {
    {{"---generate"}, "bad flag syntax: ---generate", true},
    {{"-=x"}, "bad flag syntax: -=x", true},
    {{"-x"}, "flag provided but not defined: -x", true},
    {{"--verbose=1"}, "flag provided but not defined: -verbose", true},
    {{"-generate=yes"}, "invalid boolean value \"yes\" for -generate: parse error", true},
    {{"-chunks", "abc"}, "invalid value \"abc\" for flag -chunks: parse error", true},
    {{"-chunks", "9223372036854775808"},
     "invalid value \"9223372036854775808\" for flag -chunks: value out of range",
     true},
    {{"-chunks"}, "flag needs an argument: -chunks", false},
    {{"-key"}, "flag needs an argument: -key", false},
};

// Options after the bad one are never looked at, a help request included.
const std::vector<std::string> kAfter = {"-h", "-generate"};

TEST(EmptyOutputOnFailure, RejectedCommandLinesPrintNothingWhateverCameBefore) {
  for (const std::vector<std::string>& before : kBefore) {
    for (const BadOption& bad : kBadOptions) {
      for (bool followed : {false, true}) {
        if (followed && !bad.may_be_followed) continue;
        std::vector<std::string> args = before;
        args.insert(args.end(), bad.args.begin(), bad.args.end());
        if (followed) args.insert(args.end(), kAfter.begin(), kAfter.end());
        SCOPED_TRACE(Describe(args));
        const RunResult run = RunOtpad(args);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, bad.message + "\n" + kUsage);
      }
    }
  }
}

// `size` bytes that would pass for random ones.
std::string RandomBytes(std::size_t size) {
  std::mt19937 engine(static_cast<unsigned>(size));
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(engine());
  return bytes;
}

struct LargePadCase {
  const char* name;
  std::vector<std::string> args;
};

// getrandom refused and a file of random-looking bytes in the place of the device, as large as
// the pad needs: it would give the same pad to every run, so it is refused before any of it is
// read, and nothing is shown. (A device that runs dry part way can only be a test's fake now; the
// unit tests of the random source cover it.)
TEST(EmptyOutputOnFailure, AFileInThePlaceOfTheDevicePrintsNothing) {
  const LargePadCase cases[] = {
      {"generate", {"-generate", "-chunks", "50000"}},
      {"encrypt without a key", {"-encrypt", std::string(120'000, 'a')}},
  };
  const DeviceFile device(RandomBytes(400'000));
  for (const LargePadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RunOptions options = WithFaults({"--no-getrandom", "--urandom-file=" + device.path()});
    std::string why;
    if (!FaultsAvailable(options.faults, &why)) GTEST_SKIP() << why;

    const RunResult run = RunOtpad(c.args, options);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
              "fatal error: secure random source failed: open /dev/urandom: not a random device");
  }
}

}  // namespace
}  // namespace otpad::testing

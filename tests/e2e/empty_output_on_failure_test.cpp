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

// `size` bytes that any draw can use: only a short supply is meant to fail here.
std::string RandomBytes(std::size_t size) {
  std::mt19937 engine(static_cast<unsigned>(size));
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(engine());
  return bytes;
}

struct InterruptedCase {
  const char* name;
  std::vector<std::string> args;
  std::size_t device_bytes;  // well short of what the pad needs, at least 3.2 bytes a chunk
};

// getrandom refused and a device that runs dry: the pad fails after part of it has been drawn,
// and none of it may be shown.
TEST(EmptyOutputOnFailure, APadCutShortByTheRandomSourcePrintsNothing) {
  const InterruptedCase cases[] = {
      // 50,000 chunks need over 160,000 bytes; the first 100,000 serve whole requests.
      {"generate", {"-generate", "-chunks", "50000"}, 100'000},
      // 120,000 letters make 24,000 chunks, which need over 77,000 bytes.
      {"encrypt without a key", {"-encrypt", std::string(120'000, 'a')}, 40'000},
  };
  for (const InterruptedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DeviceFile device(RandomBytes(c.device_bytes));
    const RunOptions options = WithFaults({"--no-getrandom", "--urandom-file=" + device.path()});
    std::string why;
    if (!FaultsAvailable(options.faults, &why)) GTEST_SKIP() << why;

    const RunResult run = RunOtpad(c.args, options);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
              "fatal error: secure random source failed: unexpected EOF");
  }
}

}  // namespace
}  // namespace otpad::testing

// A run that fails writes nothing to standard output: a rejected command line, whatever valid
// options came before the bad one, and a pad whose random source fails part way through.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "run_otpad.h"

namespace otpad::testing {
namespace {

const std::string kUsage =
    "Usage of prog:\n"
    "  -chunks int\n"
    "    \tSpecify the amount of chunks to generate (default 200)\n"
    "  -decrypt string\n"
    "    \tSpecify a message you wish to decrypt (use quotes if you have spaces)\n"
    "  -encrypt string\n"
    "    \tSpecify a message you wish to encrypt (use quotes if you have spaces)\n"
    "  -generate\n"
    "    \tGenerate a new One-Time Pad using CSPRNG\n"
    "  -key string\n"
    "    \tThe specify a key for encryption (optional) and decryption (required) (use quotes if "
    "you have spaces)\n";

std::string Describe(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += "[" + arg + "] ";
  return text;
}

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

// A file of `size` random bytes to stand in for /dev/urandom, removed again with the object.
class DeviceFile {
 public:
  explicit DeviceFile(std::size_t size)
      : path_(::testing::TempDir() + "/short_urandom." + std::to_string(getpid())) {
    std::mt19937 engine(static_cast<unsigned>(size));
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(engine());
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0) << path_;
    if (fd >= 0) {
      EXPECT_EQ(write(fd, bytes.data(), size), static_cast<ssize_t>(size));
      close(fd);
    }
  }
  DeviceFile(const DeviceFile&) = delete;
  DeviceFile& operator=(const DeviceFile&) = delete;
  ~DeviceFile() { unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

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
    const DeviceFile device(c.device_bytes);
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

// SPDX-License-Identifier: MIT
// The built binary with its random sources broken: getrandom refused by a seccomp filter,
// /dev/urandom missing or replaced by something else, in a private mount namespace.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e_support.h"
#include "pad_layout.h"
#include "run_otpad.h"

namespace otpad::testing {
namespace {

const std::string kFailurePrefix = "fatal error: secure random source failed: ";
const std::string kAnnouncement = "GENERATED NEW KEY SINCE NONE WAS SPECIFIED:\n";

// The two command lines that draw random bytes.
const std::vector<std::string> kGenerate = {"-generate", "-chunks", "3"};
const std::vector<std::string> kEncrypt = {"-encrypt", "hello"};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

#define SKIP_UNLESS_AVAILABLE(faults)                        \
  do {                                                       \
    std::string why;                                         \
    if (!FaultsAvailable(faults, &why)) GTEST_SKIP() << why; \
  } while (false)

void ExpectUsualOutput(const RunResult& generate, const RunResult& encrypt) {
  EXPECT_EQ(generate.status, 0);
  EXPECT_EQ(generate.err, "");
  ASSERT_FALSE(generate.out.empty());
  EXPECT_EQ(generate.out.back(), '\n');
  EXPECT_TRUE(IsPadText(std::string_view(generate.out).substr(0, generate.out.size() - 1), 3));

  EXPECT_EQ(encrypt.status, 0);
  EXPECT_EQ(encrypt.err, "");
  // The announcement, a one-chunk pad, a blank line, five cipher symbols.
  ASSERT_EQ(encrypt.out.size(), kAnnouncement.size() + 6 + 2 + 5 + 1) << encrypt.out;
  EXPECT_EQ(encrypt.out.substr(0, kAnnouncement.size()), kAnnouncement);
  EXPECT_TRUE(IsPadText(std::string_view(encrypt.out).substr(kAnnouncement.size(), 6), 1));
  EXPECT_EQ(encrypt.out.substr(kAnnouncement.size() + 6, 2), "\n\n");
  EXPECT_TRUE(IsPadText(encrypt.out.substr(kAnnouncement.size() + 8, 5) + " ", 1));
  EXPECT_EQ(encrypt.out.back(), '\n');
}

// getrandom failing is no failure while the device works: the usual output, nothing else. The
// kernel's other random device in the place of /dev/urandom passes the device check too.
TEST(RandomFaultsTest, FailingGetrandomFallsBackToTheDeviceSilently) {
  const std::vector<std::string> fault_sets[] = {
      {"--no-getrandom"},
      {"--getrandom-errno=1"},
      {"--getrandom-errno=22"},
      {"--no-getrandom", "--urandom-file=/dev/random"},
  };
  for (const std::vector<std::string>& faults : fault_sets) {
    SCOPED_TRACE(Describe(faults));
    SKIP_UNLESS_AVAILABLE(faults);
    const RunOptions options = WithFaults(faults);
    ExpectUsualOutput(RunOtpad(kGenerate, options), RunOtpad(kEncrypt, options));
  }
}

// A filter that refuses only getrandom's GRND_NONBLOCK leaves the call without flags, which must
// serve: with no device to fall back on, the usual output shows that it did.
TEST(RandomFaultsTest, RefusedProbeStillUsesGetrandomWithoutFlags) {
  for (const char* error : {"1", "22"}) {
    SCOPED_TRACE(error);
    const std::vector<std::string> faults = {std::string("--nonblocking-getrandom-errno=") + error,
                                             "--no-urandom"};
    SKIP_UNLESS_AVAILABLE(faults);
    const RunOptions options = WithFaults(faults);
    ExpectUsualOutput(RunOtpad(kGenerate, options), RunOtpad(kEncrypt, options));
  }
}

// A FIFO of the test's own, removed again with the object.
class Fifo {
 public:
  Fifo() : path_(::testing::TempDir() + "/urandom-fifo." + std::to_string(getpid())) {
    unlink(path_.c_str());
    EXPECT_EQ(mkfifo(path_.c_str(), 0644), 0) << path_;
  }
  Fifo(const Fifo&) = delete;
  Fifo& operator=(const Fifo&) = delete;
  ~Fifo() { unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct BrokenSourceCase {
  const char* name;
  std::vector<std::string> faults;  // besides --no-getrandom; "FILE" and "FIFO" are made here
  std::string failure;
};

// With no source left, the run ends with status 2 before anything reaches standard output; the
// report names the failure, leaves a blank line and then traces the calls. Whatever stands in the
// place of /dev/urandom, if it is not the kernel's random device, is such a failure: a file would
// give every run the same pad, /dev/zero no accepted word ever, and a FIFO would block the open.
TEST(RandomFaultsTest, BrokenSourceEndsTheRunWithAReport) {
  const std::string kNotRandom = "open /dev/urandom: not a random device";
  const BrokenSourceCase cases[] = {
      {"no device", {"--no-urandom"}, "open /dev/urandom: no such file or directory"},
      {"empty file as device", {"--urandom-file=EMPTY"}, kNotRandom},
      {"file of data as device", {"--urandom-file=FILE"}, kNotRandom},
      {"/dev/zero as device", {"--urandom-file=/dev/zero"}, kNotRandom},
      {"/dev/null as device", {"--urandom-file=/dev/null"}, kNotRandom},
      {"FIFO without a writer as device", {"--urandom-file=FIFO"}, kNotRandom},
      {"directory as device", {"--urandom-dir"}, kNotRandom},
  };
  const DeviceFile empty("");
  const DeviceFile data(std::string(1 << 20, 'x'));
  const Fifo fifo;
  for (const BrokenSourceCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options = WithFaults({"--no-getrandom"});
    for (const std::string& fault : c.faults) {
      if (fault == "--urandom-file=EMPTY") {
        options.faults.push_back("--urandom-file=" + empty.path());
      } else if (fault == "--urandom-file=FILE") {
        options.faults.push_back("--urandom-file=" + data.path());
      } else if (fault == "--urandom-file=FIFO") {
        options.faults.push_back("--urandom-file=" + fifo.path());
      } else {
        options.faults.push_back(fault);
      }
    }
    SKIP_UNLESS_AVAILABLE(options.faults);

    for (const std::vector<std::string>& args : {kGenerate, kEncrypt}) {
      SCOPED_TRACE(args.front());
      const RunResult run = RunOtpad(args, options);
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.signal, 0);
      EXPECT_EQ(run.out, "");
      std::vector<std::string> lines = Lines(run.err);
      ASSERT_GE(lines.size(), 3u) << run.err;
      EXPECT_EQ(lines[0], kFailurePrefix + c.failure);
      EXPECT_EQ(lines[1], "");
      EXPECT_NE(lines[2], "") << "no trace after the blank line";
    }
  }
}

// The crash report arrives whole on a standard error that is non-blocking and full when the run
// starts: the same lines as on an ordinary pipe (the trace's addresses differ from run to run).
TEST(RandomFaultsTest, ReportIsWholeOnAFullNonblockingStandardError) {
  RunOptions options = WithFaults({"--no-getrandom", "--no-urandom"});
  SKIP_UNLESS_AVAILABLE(options.faults);
  const RunResult ordinary = RunOtpad(kGenerate, options);
  options.nonblocking_stderr = true;
  options.stderr_room = 100;  // the first line fits, the trace meets a full pipe
  const RunResult full = RunOtpad(kGenerate, options);

  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.out, "");
  const std::vector<std::string> want = Lines(ordinary.err);
  const std::vector<std::string> got = Lines(full.err);
  ASSERT_GE(want.size(), 3u) << ordinary.err;
  ASSERT_EQ(got.size(), want.size()) << full.err;
  EXPECT_EQ(got[0], kFailurePrefix + "open /dev/urandom: no such file or directory");
  EXPECT_EQ(got[1], "");
  for (std::size_t i = 2; i < got.size(); ++i) EXPECT_NE(got[i], "") << "trace line " << i;
  EXPECT_EQ(full.err.back(), '\n');
}

// A pad of no chunks draws nothing, so a machine without any random source still gives one.
TEST(RandomFaultsTest, EmptyPadNeedsNoRandomSource) {
  const RunOptions options = WithFaults({"--no-getrandom", "--no-urandom"});
  SKIP_UNLESS_AVAILABLE(options.faults);
  const std::vector<std::string> command_lines[] = {{"-generate", "-chunks", "0"},
                                                    {"-generate", "-chunks=-5"}};
  for (const std::vector<std::string>& args : command_lines) {
    SCOPED_TRACE(args.back());
    const RunResult run = RunOtpad(args, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "\n");
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace
}  // namespace otpad::testing

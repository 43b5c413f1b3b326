// The built binary with its random sources broken: getrandom refused by a seccomp filter,
// /dev/urandom missing or replaced by a file, in a private mount namespace.

#include <gtest/gtest.h>

#include <optional>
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

// getrandom failing is no failure while the device works: the usual output, nothing else.
TEST(RandomFaultsTest, FailingGetrandomFallsBackToTheDeviceSilently) {
  const std::vector<std::string> fault_sets[] = {{"--no-getrandom"}, {"--getrandom-errno=1"}};
  for (const std::vector<std::string>& faults : fault_sets) {
    SCOPED_TRACE(faults.front());
    SKIP_UNLESS_AVAILABLE(faults);
    const RunOptions options = WithFaults(faults);

    const RunResult generate = RunOtpad(kGenerate, options);
    EXPECT_EQ(generate.status, 0);
    EXPECT_EQ(generate.err, "");
    ASSERT_FALSE(generate.out.empty());
    EXPECT_EQ(generate.out.back(), '\n');
    EXPECT_TRUE(IsPadText(std::string_view(generate.out).substr(0, generate.out.size() - 1), 3));

    const RunResult encrypt = RunOtpad(kEncrypt, options);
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
}

struct BrokenSourceCase {
  const char* name;
  std::size_t device_file_size;  // for --urandom-file; ignored when the device is hidden
  bool hide_device;
  std::string failure;
};

// With no source left, the run ends with status 2 before anything reaches standard output; the
// report names the failure, leaves a blank line and then traces the calls.
TEST(RandomFaultsTest, BrokenSourceEndsTheRunWithAReport) {
  const BrokenSourceCase cases[] = {
      {"no device", 0, true, "open /dev/urandom: no such file or directory"},
      {"empty file as device", 0, false, "EOF"},
      {"one-byte file as device", 1, false, "unexpected EOF"},
  };
  for (const BrokenSourceCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options = WithFaults({"--no-getrandom"});
    std::optional<DeviceFile> device;
    if (c.hide_device) {
      options.faults.push_back("--no-urandom");
    } else {
      device.emplace(std::string(c.device_file_size, 'x'));
      options.faults.push_back("--urandom-file=" + device->path());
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

// SPDX-License-Identifier: MIT
// The built binary with little memory: whatever the limit, a run either gives its whole result or
// ends with one line on standard error and status 2, nothing on standard output. It never aborts,
// and it never leaves a core file with a message or a key in it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "run_otpad.h"

namespace otpad::testing {
namespace {

// The kernel takes one argument of at most 131072 bytes with its terminating zero.
constexpr std::size_t kLargestArgument = 131071;

std::string UnsanitizedOtpad() { return OTPAD_UNSANITIZED_BINARY; }

RunResult RunLimited(const std::vector<std::string>& args, std::uint64_t address_space) {
  std::vector<std::string> argv = {"prog"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(UnsanitizedOtpad(), argv,
                    WithFaults({"--rlimit-as=" + std::to_string(address_space)}));
}

// The least address-space limit, to 64 KiB, under which `succeeds` holds for a run of `args`,
// searched up to 4 GiB.
std::uint64_t LeastLimit(const std::vector<std::string>& args,
                         const std::function<bool(const RunResult&)>& succeeds) {
  constexpr std::uint64_t kStep = 64 << 10;
  std::uint64_t low = 0;                        // fails (or is not known to succeed)
  std::uint64_t high = std::uint64_t{4} << 30;  // succeeds
  EXPECT_TRUE(succeeds(RunLimited(args, high))) << "not even under 4 GiB";
  while (high - low > kStep) {
    const std::uint64_t middle = low + (high - low) / 2;
    (succeeds(RunLimited(args, middle)) ? high : low) = middle;
  }
  return high;
}

struct ModeCase {
  const char* name;
  std::vector<std::string> args;
  // The no-action mode with the same arguments behind "--": the same start, no mode's memory.
  std::vector<std::string> baseline;
  std::vector<std::string> messages;  // what may stand on the one line of a refusal
  bool deterministic;                 // the same output on every run
};

const std::string kMessage(kLargestArgument, 'a');
const std::string kKey(kLargestArgument, 'K');

// Every limit from the least under which the program starts to the least under which the mode
// gives its result: each run is the whole result or the one-line refusal, and at least one is a
// refusal, so the test has met the lack of memory in the mode itself.
TEST(MemoryLimits, EveryModeEndsCleanlyWhenMemoryRunsOut) {
  std::string why;
  if (!FaultsAvailable({"--rlimit-as=1000000000"}, &why)) GTEST_SKIP() << why;
  const std::string kAnyPhase = "otpad: not enough memory";
  const ModeCase cases[] = {
      {"generate",
       {"-generate", "-chunks", "1000000"},
       {"--", "-generate", "-chunks", "1000000"},
       {"otpad: not enough memory for a pad of 1000000 chunks", kAnyPhase},
       false},
      {"encrypt with a key",
       {"-encrypt", kMessage, "-key", kKey},
       {"--", "-encrypt", kMessage, "-key", kKey},
       {"otpad: not enough memory to encrypt the message", kAnyPhase},
       true},
      {"encrypt without a key",
       {"-encrypt", kMessage},
       {"--", "-encrypt", kMessage},
       {"otpad: not enough memory to encrypt the message", kAnyPhase},
       false},
      {"decrypt",
       {"-decrypt", kMessage, "-key", kKey},
       {"--", "-decrypt", kMessage, "-key", kKey},
       {"otpad: not enough memory to decrypt the message", kAnyPhase},
       true},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult unlimited = RunProgram(UnsanitizedOtpad(), [&] {
      std::vector<std::string> argv = {"prog"};
      argv.insert(argv.end(), c.args.begin(), c.args.end());
      return argv;
    }());
    ASSERT_EQ(unlimited.status, 0) << unlimited.err;
    ASSERT_EQ(unlimited.err, "");
    const auto whole = [&](const RunResult& run) {
      return run.status == 0 && run.err.empty() && run.out.size() == unlimited.out.size();
    };
    const std::uint64_t starts = LeastLimit(
        c.baseline, [](const RunResult& run) { return run.status == 0 && !run.err.empty(); });
    const std::uint64_t gives_result = LeastLimit(c.args, whole);
    ASSERT_GT(gives_result, starts) << "the mode needs no memory of its own";

    int refusals = 0;
    constexpr int kSteps = 24;
    for (int step = 0; step <= kSteps; ++step) {
      const std::uint64_t limit = starts + (gives_result - starts) * step / kSteps;
      SCOPED_TRACE("address space limited to " + std::to_string(limit) + " bytes");
      const RunResult run = RunLimited(c.args, limit);
      EXPECT_EQ(run.signal, 0);
      if (whole(run)) {
        // The deterministic modes give exactly what they give without a limit.
        if (c.deterministic) {
          EXPECT_EQ(run.out, unlimited.out);
        }
        continue;
      }
      ++refusals;
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.out, "");
      ASSERT_FALSE(run.err.empty());
      EXPECT_EQ(run.err.back(), '\n');
      const std::string line = run.err.substr(0, run.err.size() - 1);
      EXPECT_NE(std::find(c.messages.begin(), c.messages.end(), line), c.messages.end()) << run.err;
    }
    EXPECT_GT(refusals, 0);
  }
}

// A limit on the address space bounds the pad, and the refusal says so, with a limit that fits in
// it: half of what is left, six bytes a chunk.
TEST(MemoryLimits, AnAddressSpaceLimitBoundsThePad) {
  constexpr std::uint64_t kLimit = std::uint64_t{512} << 20;
  std::string why;
  if (!FaultsAvailable({"--rlimit-as=" + std::to_string(kLimit)}, &why)) GTEST_SKIP() << why;
  const RunResult run = RunLimited({"-generate", "-chunks", "100000000"}, kLimit);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  const std::string prefix =
      "otpad: 100000000 chunks is more than the address-space limit (ulimit -v) allows: the limit "
      "is ";
  ASSERT_EQ(run.err.substr(0, prefix.size()), prefix) << run.err;
  const std::string digits = run.err.substr(prefix.size(), run.err.size() - prefix.size() - 1);
  EXPECT_EQ(run.err.back(), '\n');
  const std::uint64_t limit = std::stoull(digits);
  EXPECT_LE(limit * 12, kLimit);
  EXPECT_GT(limit * 12, kLimit / 2) << "the program itself does not take half of 512 MiB";
}

// The limit that a refusal names is itself accepted, under the same limit on the address space:
// its pad comes whole.
TEST(MemoryLimits, ThePadOfTheNamedLimitIsGenerated) {
  constexpr std::uint64_t kLimit = std::uint64_t{96} << 20;
  std::string why;
  if (!FaultsAvailable({"--rlimit-as=" + std::to_string(kLimit)}, &why)) GTEST_SKIP() << why;
  const RunResult refused = RunLimited({"-generate", "-chunks", "100000000"}, kLimit);
  const std::string prefix = "the limit is ";
  const std::size_t at = refused.err.rfind(prefix);
  ASSERT_EQ(refused.status, 2);
  ASSERT_NE(at, std::string::npos) << refused.err;
  const std::string limit =
      refused.err.substr(at + prefix.size(), refused.err.size() - 1 - at - prefix.size());
  // Above the counts that are never checked against the memory.
  ASSERT_GT(std::stoull(limit), 1'000'000u) << refused.err;
  const RunResult run = RunLimited({"-generate", "-chunks", limit}, kLimit);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_GE(run.out.size(), 6 * std::stoull(limit));
  const RunResult over =
      RunLimited({"-generate", "-chunks", std::to_string(std::stoull(limit) + 1)}, kLimit);
  EXPECT_EQ(over.status, 2) << "one chunk more than the limit: " << over.err;
}

// A child that has been started with core files allowed in `directory`, and killed by SIGABRT
// once it has written something to its standard output (so it is past its start-up).
struct AbortedRun {
  bool core_dumped = false;  // as the kernel reports it to the parent
  bool core_file = false;    // a file "core" in the directory
};

AbortedRun AbortOnceWriting(const std::string& directory, const std::string& path,
                            const std::vector<std::string>& argv, bool feed_stdin) {
  int out[2];
  int in[2];
  EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
  std::vector<char*> c_argv;
  for (const std::string& arg : argv) c_argv.push_back(const_cast<char*>(arg.c_str()));
  c_argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    core.rlim_cur = core.rlim_max;
    if (setrlimit(RLIMIT_CORE, &core) != 0 || chdir(directory.c_str()) != 0 || dup2(in[0], 0) < 0 ||
        dup2(out[1], 1) < 0) {
      _exit(125);
    }
    signal(SIGABRT, SIG_DFL);
    execv(path.c_str(), c_argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  if (feed_stdin) {
    EXPECT_EQ(write(in[1], "x\n", 2), 2);
  }
  pollfd ready = {out[0], POLLIN, 0};
  EXPECT_EQ(poll(&ready, 1, 60'000), 1) << "no output from " << path;
  kill(pid, SIGABRT);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  close(in[1]);
  close(out[0]);
  AbortedRun run;
  EXPECT_TRUE(WIFSIGNALED(status)) << path << " ended with status " << status;
  run.core_dumped = WIFSIGNALED(status) && WCOREDUMP(status);
  struct stat file {};
  run.core_file = stat((directory + "/core").c_str(), &file) == 0;
  std::remove((directory + "/core").c_str());
  return run;
}

// cat, killed the same way, shows whether this machine writes core files at all.
TEST(MemoryLimits, NoCoreFileHoldsTheProcessMemory) {
  rlimit core{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
  if (core.rlim_max == 0) GTEST_SKIP() << "core files are not allowed here (RLIMIT_CORE 0)";
  char directory_template[] = "/tmp/otpad-core-XXXXXX";
  ASSERT_NE(mkdtemp(directory_template), nullptr);
  const std::string directory = directory_template;

  const AbortedRun control = AbortOnceWriting(directory, "/bin/cat", {"cat"}, true);
  if (!control.core_dumped || !control.core_file) {
    rmdir(directory.c_str());
    GTEST_SKIP() << "cat killed by SIGABRT left no core file in its directory "
                    "(see /proc/sys/kernel/core_pattern)";
  }
  // A pad far larger than the pipe holds, so otpad waits in its write. (The sanitizers' build
  // turns core files off by itself, so it would show nothing here.)
  const AbortedRun run = AbortOnceWriting(directory, UnsanitizedOtpad(),
                                          {"prog", "-generate", "-chunks", "100000"}, false);
  EXPECT_FALSE(run.core_dumped);
  EXPECT_FALSE(run.core_file);
  rmdir(directory.c_str());
}

}  // namespace
}  // namespace otpad::testing

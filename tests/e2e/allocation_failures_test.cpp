// SPDX-License-Identifier: MIT
// The built binary with one of its allocations failed, each in turn (the alloc_fail.so shim):
// wherever memory runs out, a run ends with the line and status that belong to where it ran out,
// or, where the allocation was only for a warning, makes its pad all the same.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "pad_layout.h"
#include "run_otpad.h"

namespace otpad::testing {
namespace {

struct Shimmed {
  RunResult run;
  std::uint64_t allocations = 0;  // counted calls, when no allocation was failed
};

// The program without the sanitizers, with its allocation `fail` failed (0: none), under the
// fault_inject `faults`.
Shimmed RunWithAllocationFailed(const std::vector<std::string>& args, std::uint64_t fail,
                                const std::vector<std::string>& faults = {}) {
  const std::string sites =
      ::testing::TempDir() + "/otpad_allocation_sites." + std::to_string(getpid());
  // env sets the shim for the program alone, not for fault_inject before it.
  std::vector<std::string> argv = {"env", std::string("LD_PRELOAD=") + ALLOC_FAIL_SHIM,
                                   "OTPAD_FAIL_ALLOCATION=" + std::to_string(fail),
                                   "OTPAD_ALLOCATION_SITES=" + sites, OTPAD_UNSANITIZED_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  Shimmed shimmed;
  shimmed.run = RunProgram("/usr/bin/env", argv, WithFaults(faults));
  std::ifstream lines(sites);
  for (std::string line; std::getline(lines, line);) ++shimmed.allocations;
  unlink(sites.c_str());
  return shimmed;
}

// Each allocation of a run failed in turn: every run ends as the whole run does or with status 2,
// nothing on standard output and one line on standard error, one of `lines` (or the count's
// refusal); each of `must_see` is the line of at least one of them. Failed, the allocations of the
// generate mode say that the pad had no memory, those outside any mode "not enough memory": never
// the generic message, and never status 1.
TEST(AllocationFailures, EachEndsWithTheLineOfWhereItRanOut) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::set<std::string> lines;
    std::set<std::string> must_see;
    // A refusal of the count, which names a limit in digits after this.
    std::string count_refusal = "";
  };
  const std::string kNoMemory = "otpad: not enough memory";
  const std::string kNoPad = "otpad: not enough memory for a pad of 1000 chunks";
  const Case cases[] = {
      {"the generate mode", {"-generate", "-chunks", "1000"}, {kNoMemory, kNoPad}, {kNoPad}},
      {"no mode", {"-chunks", "1000"}, {kNoMemory}, {kNoMemory}},
      // Without memory to read the memory figures, the limit is that of an assumed 1 GiB, not an
      // abort out of UsableMemory, which must not throw.
      {"a pad too large for any memory",
       {"-generate", "-chunks", "1000000000000"},
       {kNoMemory},
       {"otpad: 1000000000000 chunks is more than this machine can hold: the limit is 89478485"},
       "otpad: 1000000000000 chunks is more than "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Shimmed whole = RunWithAllocationFailed(c.args, 0);
    ASSERT_EQ(whole.run.status, c.count_refusal.empty() ? 0 : 2) << whole.run.err;
    ASSERT_GT(whole.allocations, 0u) << "the shim counted nothing";
    std::set<std::string> seen;
    for (std::uint64_t fail = 1; fail <= whole.allocations; ++fail) {
      SCOPED_TRACE("allocation " + std::to_string(fail) + " of " +
                   std::to_string(whole.allocations) + " failed");
      const RunResult run = RunWithAllocationFailed(c.args, fail).run;
      // An allocation whose failure costs nothing (glibc's and libstdc++'s own reserves).
      if (run.status == whole.run.status && run.err == whole.run.err &&
          run.out.size() == whole.run.out.size()) {
        continue;
      }
      EXPECT_EQ(run.signal, 0);
      EXPECT_EQ(run.status, 2) << run.err;
      EXPECT_EQ(run.out, "");
      ASSERT_FALSE(run.err.empty());
      EXPECT_EQ(run.err.back(), '\n');
      const std::string line = run.err.substr(0, run.err.size() - 1);
      const std::size_t limit_at = line.rfind(": the limit is ");
      const bool refused_count =
          !c.count_refusal.empty() && line.starts_with(c.count_refusal) &&
          limit_at != std::string::npos && limit_at + 15 < line.size() &&
          line.find_first_not_of("0123456789", limit_at + 15) == std::string::npos;
      EXPECT_TRUE(refused_count || c.lines.count(line)) << run.err;
      seen.insert(line);
    }
    for (const std::string& line : c.must_see) EXPECT_TRUE(seen.count(line)) << "never: " << line;
  }
}

// The first request for random bytes waits for the kernel's pool (the probe without waiting is
// refused with EAGAIN), so it starts the thread of the 60-second warning: an allocation of that
// thread failed, early at boot with memory exhausted, is no warning, and the pad is made all the
// same. The thread's are the allocations that the wait adds after the pad's own: in the run
// without the wait, the last allocation is the pad's (its failure is the pad's refusal).
TEST(AllocationFailures, AWarningThreadWithoutMemoryLeavesThePadToBeMade) {
  const std::vector<std::string> wait = {"--nonblocking-getrandom-errno=11"};
  std::string why;
  if (!FaultsAvailable(wait, &why)) GTEST_SKIP() << why;
  const std::vector<std::string> args = {"-generate", "-chunks", "1000"};
  const Shimmed plain = RunWithAllocationFailed(args, 0);
  const Shimmed waiting = RunWithAllocationFailed(args, 0, wait);
  ASSERT_EQ(plain.run.status, 0) << plain.run.err;
  ASSERT_EQ(waiting.run.status, 0) << waiting.run.err;
  ASSERT_GT(waiting.allocations, plain.allocations) << "the wait started no thread";
  EXPECT_EQ(RunWithAllocationFailed(args, plain.allocations).run.err,
            "otpad: not enough memory for a pad of 1000 chunks\n")
      << "the run's last allocation is no longer the pad's";
  for (std::uint64_t fail = plain.allocations + 1; fail <= waiting.allocations; ++fail) {
    SCOPED_TRACE("allocation " + std::to_string(fail) + " of " +
                 std::to_string(waiting.allocations) + " failed");
    const RunResult run = RunWithAllocationFailed(args, fail, wait).run;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.out.size(), 6001u);
    EXPECT_TRUE(IsPadText(std::string_view(run.out).substr(0, 6000), 1000));
  }
}

}  // namespace
}  // namespace otpad::testing

// SPDX-License-Identifier: MIT
// Many processes drawing from the kernel's random source at the same moment: each must get a
// whole pad of its own.

#include <gtest/gtest.h>

#include <exception>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pad_layout.h"
#include "run_otpad.h"

namespace otpad::testing {
namespace {

// Threads start one process each, held back until all are ready, and store the results by index;
// the checks run on the main thread after the joins.
TEST(ConcurrentRuns, AHundredPadsAtOnceAreWholeAndDistinct) {
  constexpr int kRuns = 100;
  constexpr std::int64_t kChunks = 1000;
  // Sized up front and never resized, so each thread writes its own element without a lock.
  std::vector<RunResult> runs(kRuns);
  std::vector<std::string> errors(kRuns);
  std::latch start(kRuns);
  std::vector<std::thread> threads;
  threads.reserve(kRuns);
  for (int i = 0; i < kRuns; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      try {
        runs[i] = RunOtpad({"-generate", "-chunks", std::to_string(kChunks)});
      } catch (const std::exception& e) {
        // An exception leaving a thread would call std::terminate, so its text is kept for the
        // main thread to check.
        errors[i] = e.what();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::set<std::string> pads;
  for (int i = 0; i < kRuns; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    ASSERT_EQ(errors[i], "");
    EXPECT_EQ(runs[i].status, 0);
    EXPECT_EQ(runs[i].err, "");
    ASSERT_FALSE(runs[i].out.empty());
    EXPECT_EQ(runs[i].out.back(), '\n');
    EXPECT_TRUE(
        IsPadText(std::string_view(runs[i].out).substr(0, runs[i].out.size() - 1), kChunks));
    pads.insert(runs[i].out);
  }
  // The set drops duplicates, so two equal pads would leave 99 entries.
  EXPECT_EQ(pads.size(), static_cast<std::size_t>(kRuns)) << "some runs printed the same pad";
}

}  // namespace
}  // namespace otpad::testing

// SPDX-License-Identifier: MIT
#include "otp_generate/chunk_loops.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "e2e/pad_layout.h"
#include "helpers/chosen_words.h"
#include "otp_generate/otp_gen.h"

namespace otpad {
namespace {

using testing::CountingSource;
using testing::Cycling;
using testing::IsPadText;
using testing::kAccepted;
using testing::kAtThreshold;
using testing::kJustBelowThreshold;
using testing::kRejected;

constexpr ChunkLoop kVectorLoops[] = {ChunkLoop::kAvx2, ChunkLoop::kAvx512};

// The loops to hold to the scalar one: those this machine runs.
std::vector<ChunkLoop> VectorLoops() {
  std::vector<ChunkLoop> loops;
  for (const ChunkLoop loop : kVectorLoops) {
    if (ChunkLoopRuns(loop)) loops.push_back(loop);
  }
  return loops;
}

std::string PadWith(ChunkLoop loop, std::int64_t chunks, const RandomFill& fill) {
  return std::string(GeneratePadWithLoop(chunks, fill, loop).text());
}

TEST(ChunkLoops, ScalarRunsEverywhereAndTheFastestRunsHere) {
  EXPECT_TRUE(ChunkLoopRuns(ChunkLoop::kScalar));
  EXPECT_TRUE(ChunkLoopRuns(FastestChunkLoop()));
}

TEST(ChunkLoops, ALoopThisMachineDoesNotRunIsRefused) {
  if (VectorLoops().size() == std::size(kVectorLoops))
    GTEST_SKIP() << "this machine runs every loop";
  for (const ChunkLoop loop : kVectorLoops) {
    if (ChunkLoopRuns(loop)) continue;
    EXPECT_THROW(GeneratePadWithLoop(1, Cycling({1}), loop), std::invalid_argument);
  }
}

// The fastest loop is the widest that this machine runs.
TEST(ChunkLoops, TheFastestIsTheWidestThisMachineRuns) {
  const std::vector<ChunkLoop> loops = VectorLoops();
  EXPECT_EQ(FastestChunkLoop(), loops.empty() ? ChunkLoop::kScalar : loops.back());
}

// A vector loop takes eight (or sixteen) words at a time while as many chunks and the bytes its
// stores spill fit, and single words around that: every count that ends at each line position and
// after each number of whole groups, from consecutive words (whose values differ in every symbol).
TEST(ChunkLoops, GiveTheSameTextForEveryCount) {
  if (VectorLoops().empty()) GTEST_SKIP() << "this machine runs no vector loop";
  std::vector<std::int64_t> counts;
  for (std::int64_t n = 1; n <= 40; ++n) counts.push_back(n);
  for (std::int64_t n : {2559, 2560, 2561, 2562, 16383, 16384, 16385, 16392, 16393, 16400, 16401}) {
    counts.push_back(n);
  }
  for (const ChunkLoop loop : VectorLoops()) {
    for (const std::int64_t chunks : counts) {
      SCOPED_TRACE(chunks);
      CountingSource scalar_source;
      CountingSource vector_source;
      scalar_source.next = vector_source.next = 0x12345678;
      const std::string expected = PadWith(ChunkLoop::kScalar, chunks, scalar_source.Fill());
      EXPECT_EQ(PadWith(loop, chunks, vector_source.Fill()), expected);
      EXPECT_EQ(vector_source.requests, scalar_source.requests);
      EXPECT_TRUE(IsPadText(expected, chunks));
    }
  }
}

// A group of eight (or sixteen) words with a rejected one among them goes word by word, wherever
// in the group the rejected words lie, wherever the group starts in a line, and however many there
// are.
TEST(ChunkLoops, GiveTheSameTextAroundRejectedWords) {
  if (VectorLoops().empty()) GTEST_SKIP() << "this machine runs no vector loop";
  struct Case {
    std::string name;
    std::vector<std::uint32_t> words;
  };
  std::vector<Case> cases;
  // Words that differ, so that a chunk in the wrong place shows.
  const auto distinct = [](std::size_t n) {
    std::vector<std::uint32_t> words;
    for (std::size_t i = 0; i < n; ++i) words.push_back(kAccepted + 0x01000193u * (i + 1));
    return words;
  };
  for (std::size_t period = 9; period <= 17; ++period) {
    // A rejected word every `period` words: over the groups it falls on every lane, and the
    // groups start at every line position.
    std::vector<std::uint32_t> words = distinct(period * 10);
    for (std::size_t i = period - 1; i < words.size(); i += period) words[i] = kRejected;
    cases.push_back({"one rejected word in " + std::to_string(period), words});
  }
  // Besides word 0, the words on either side of the threshold: the vector loop's compare must
  // draw the line exactly where the scalar loop's does.
  const std::pair<const char*, std::uint32_t> in_lane[] = {
      {"every group rejected at lane ", kRejected},
      {"every group just below the threshold at lane ", kJustBelowThreshold},
      {"every group at the threshold at lane ", kAtThreshold}};
  for (const auto& [name, word] : in_lane) {
    for (std::size_t lane = 0; lane < 16; ++lane) {
      std::vector<std::uint32_t> words = distinct(160);
      for (std::size_t i = lane; i < words.size(); i += 16) words[i] = word;
      cases.push_back({name + std::to_string(lane), words});
    }
  }
  std::vector<std::uint32_t> all_but_one(40, kRejected);
  all_but_one[39] = kAccepted;
  cases.push_back({"runs of rejected words longer than a group", all_but_one});
  for (const ChunkLoop loop : VectorLoops()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      for (const std::int64_t chunks : {std::int64_t{1}, std::int64_t{9}, std::int64_t{17},
                                        std::int64_t{40}, std::int64_t{2561}}) {
        SCOPED_TRACE(chunks);
        EXPECT_EQ(PadWith(loop, chunks, Cycling(c.words)),
                  PadWith(ChunkLoop::kScalar, chunks, Cycling(c.words)));
      }
    }
  }
}

// Long streams of well-mixed words, with the rejections they happen to hold (one word in about
// 2300), across many 64 KiB blocks.
TEST(ChunkLoops, GiveTheSameTextForLongRandomStreams) {
  if (VectorLoops().empty()) GTEST_SKIP() << "this machine runs no vector loop";
  const auto mixed = [](std::uint64_t seed) {
    auto state = std::make_shared<std::uint64_t>(seed);
    return RandomFill([state](std::span<std::uint8_t> out) {
      for (std::size_t i = 0; i < out.size(); i += 4) {
        std::uint64_t z = (*state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        const auto word = static_cast<std::uint32_t>(z ^ (z >> 31));
        std::memcpy(out.data() + i, &word, 4);
      }
    });
  };
  for (const ChunkLoop loop : VectorLoops()) {
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(seed);
      const std::int64_t chunks = 300'007;
      const std::string expected = PadWith(ChunkLoop::kScalar, chunks, mixed(seed));
      EXPECT_EQ(PadWith(loop, chunks, mixed(seed)), expected);
    }
  }
}

}  // namespace
}  // namespace otpad

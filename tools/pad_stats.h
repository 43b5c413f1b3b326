// SPDX-License-Identifier: MIT
#pragma once

// Symbol-level tests of pad text: the counts behind them and their chi-square statistics. They see
// what the bit batteries cannot (see pad_bits.h): how often the values 32-35 occur, and any
// dependence between symbols, positions in a chunk and chunks in a line.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "chi_square.h"
#include "pad_definitions/pad_layout.h"

namespace otpad::tools {

inline constexpr int kSymbolCount = static_cast<int>(NumToCharMap.size());
inline constexpr std::size_t kPairCells = 36 * 36;
inline constexpr std::size_t kTripleCells = 36 * 36 * 36;
inline constexpr std::size_t kChunkCells = kTripleCells * 36 * 36;
// A statistic is computed once every one of its cells expects this many counts; below that the
// chi-square distribution is a poor guide to it.
inline constexpr double kMinExpected = 5;
// A statistic is flagged when its p-value times the number of statistics is below this: a good
// generator has a statistic flagged in about one run in a million.
inline constexpr double kFlagBelow = 1e-6;
// The fewest chunks that give every statistic but the whole chunk's enough counts, in pad text of
// whole lines: the three-symbol tables count one a chunk in 36^3 cells, and need most. Below it
// there is too little to test; the whole chunk needs 1296 times as many, and a verdict is given
// without it.
inline constexpr std::uint64_t kLeastChunks =
    static_cast<std::uint64_t>(kMinExpected) * kTripleCells;
// The whole chunks are listed, four bytes each, until there are this many; then they are counted
// in a table of all 36^5 chunk values (483 MB), which only a longer input can fill.
inline constexpr std::size_t kListedChunks = std::size_t{1} << 21;
static_assert(kListedChunks < kMinExpected * kChunkCells);

struct SymbolCounts {
  std::uint64_t chunks = 0;
  std::array<std::array<std::uint64_t, kSymbolCount>, kGroupSymbols> by_position{};
  std::array<std::array<std::uint64_t, kSymbolCount>, kLineGroups> by_chunk_position{};
  // Ordered pairs at positions (p, p + 1) of a chunk, p = 0 to 3, a * 36 + b in each table.
  std::vector<std::uint64_t> pairs_within = std::vector<std::uint64_t>(4 * kPairCells);
  // The last symbol of a chunk and the first of the next, by the first chunk's position in its
  // line: across a space for 0 to 8, across a line feed for 9.
  std::vector<std::uint64_t> pairs_across = std::vector<std::uint64_t>(kLineGroups * kPairCells);
  std::vector<std::uint64_t> first_three = std::vector<std::uint64_t>(kTripleCells);
  std::vector<std::uint64_t> last_three = std::vector<std::uint64_t>(kTripleCells);
  // The values of the whole chunks, while fewer than kListedChunks have been counted; then empty.
  std::vector<std::uint32_t> listed;
  // The count of each whole chunk value once kListedChunks have been counted; empty before. In
  // 64 bits: a long enough input has more than 2^32 copies of a chunk.
  std::vector<std::uint64_t> whole;
  bool has_previous = false;
  std::uint8_t previous_last = 0;
  std::uint8_t previous_position = 0;
};

// Counts whole groups: five values per group, and each group's position in its line.
inline void CountGroups(SymbolCounts& counts, std::span<const std::uint8_t> values,
                        std::span<const std::uint8_t> group_positions) {
  for (std::size_t g = 0; g < group_positions.size(); ++g) {
    const std::uint8_t* s = values.data() + g * kGroupSymbols;
    const std::uint8_t position = group_positions[g];
    for (int p = 0; p < kGroupSymbols; ++p) {
      ++counts.by_position[p][s[p]];
      ++counts.by_chunk_position[position][s[p]];
    }
    for (int p = 0; p + 1 < kGroupSymbols; ++p) {
      ++counts.pairs_within[p * kPairCells + s[p] * 36u + s[p + 1]];
    }
    if (counts.has_previous) {
      ++counts.pairs_across[counts.previous_position * kPairCells + counts.previous_last * 36u +
                            s[0]];
    }
    const std::size_t first = (s[0] * 36u + s[1]) * 36u + s[2];
    const std::size_t last = (s[2] * 36u + s[3]) * 36u + s[4];
    ++counts.first_three[first];
    ++counts.last_three[last];
    const auto chunk = static_cast<std::uint32_t>(first * kPairCells + s[3] * 36u + s[4]);
    if (!counts.whole.empty()) {
      ++counts.whole[chunk];
    } else {
      counts.listed.push_back(chunk);
      if (counts.listed.size() == kListedChunks) {
        counts.whole.resize(kChunkCells);
        for (const std::uint32_t listed : counts.listed) ++counts.whole[listed];
        counts.listed = {};
      }
    }
    counts.has_previous = true;
    counts.previous_last = s[4];
    counts.previous_position = position;
    ++counts.chunks;
  }
}

struct Statistic {
  std::string name;
  double degrees = 0;
  double chi_square = std::numeric_limits<double>::quiet_NaN();
  double p = std::numeric_limits<double>::quiet_NaN();  // NaN: too few counts to compute it
  double needed = 0;                                    // how many counts it would need
  double counts = 0;                                    // how many it has
  // Whether a verdict can be given without it: the whole chunk's, which needs 36^5 * 5 chunks.
  bool optional = false;
};

// The statistic of `cells` against equal probabilities, if every cell expects kMinExpected.
template <typename Count>
Statistic UniformStatistic(std::string name, std::span<const Count> cells) {
  Statistic statistic{std::move(name), static_cast<double>(cells.size() - 1)};
  for (const Count n : cells) statistic.counts += static_cast<double>(n);
  statistic.needed = kMinExpected * static_cast<double>(cells.size());
  if (statistic.counts < statistic.needed) return statistic;
  statistic.chi_square = ChiSquareUniform(cells);
  statistic.p = ChiSquareTail(statistic.chi_square, statistic.degrees);
  return statistic;
}

// The share of the values 32 to 35 against 4/36: the one thing the bits cannot show.
inline Statistic TopBlockShare(const SymbolCounts& counts) {
  double top = 0;
  double all = 0;
  for (const auto& position : counts.by_position) {
    for (int v = 0; v < kSymbolCount; ++v) {
      all += static_cast<double>(position[v]);
      if (v >= 32) top += static_cast<double>(position[v]);
    }
  }
  Statistic statistic{"share of 32-35 (digits 6-9)", 1};
  statistic.needed = kMinExpected * 9;
  statistic.counts = all;
  if (all < statistic.needed) return statistic;
  const double expected_top = all * 4 / 36;
  const double expected_rest = all - expected_top;
  const double d = top - expected_top;
  statistic.chi_square = d * d / expected_top + d * d / expected_rest;
  statistic.p = ChiSquareTail(statistic.chi_square, 1);
  return statistic;
}

inline std::vector<Statistic> Statistics(const SymbolCounts& counts) {
  std::vector<Statistic> statistics;
  using Row = std::span<const std::uint64_t>;
  std::array<std::uint64_t, kSymbolCount> all{};
  for (const auto& position : counts.by_position) {
    for (int v = 0; v < kSymbolCount; ++v) all[v] += position[v];
  }
  statistics.push_back(UniformStatistic("symbols", Row(all)));
  statistics.push_back(TopBlockShare(counts));
  for (int p = 0; p < kGroupSymbols; ++p) {
    statistics.push_back(
        UniformStatistic("symbols at position " + std::to_string(p + 1) + " of a chunk",
                         Row(counts.by_position[p])));
  }
  for (int k = 0; k < kLineGroups; ++k) {
    statistics.push_back(
        UniformStatistic("symbols of chunk " + std::to_string(k + 1) + " of a line",
                         Row(counts.by_chunk_position[k])));
  }
  for (int p = 0; p + 1 < kGroupSymbols; ++p) {
    statistics.push_back(UniformStatistic(
        "pairs at positions " + std::to_string(p + 1) + "-" + std::to_string(p + 2) + " of a chunk",
        Row(counts.pairs_within).subspan(p * kPairCells, kPairCells)));
  }
  for (int k = 0; k < kLineGroups; ++k) {
    statistics.push_back(UniformStatistic(
        "pairs across the " + std::string(k + 1 == kLineGroups ? "line feed" : "space") +
            " after chunk " + std::to_string(k + 1),
        Row(counts.pairs_across).subspan(k * kPairCells, kPairCells)));
  }
  statistics.push_back(UniformStatistic("first three symbols of a chunk", Row(counts.first_three)));
  statistics.push_back(UniformStatistic("last three symbols of a chunk", Row(counts.last_three)));
  // Its 36^5 cells are summed only when there are enough chunks to fill them, which a list of
  // chunks never holds.
  Statistic whole{"whole chunk", kChunkCells - 1.0};
  whole.needed = kMinExpected * kChunkCells;
  whole.counts = static_cast<double>(counts.chunks);
  if (whole.counts >= whole.needed) whole = UniformStatistic("whole chunk", Row(counts.whole));
  whole.optional = true;
  statistics.push_back(whole);
  return statistics;
}

// What keeps `statistics` of `chunks` chunks from a verdict: too few chunks (below kLeastChunks),
// or else the first statistic that is not optional and has too few counts (lines of fewer than
// ten groups leave some short).
struct TooLittle {
  std::uint64_t chunks;
  const Statistic* statistic;  // null when there are too few chunks
};
inline std::optional<TooLittle> TooLittleToTest(std::uint64_t chunks,
                                                const std::vector<Statistic>& statistics) {
  if (chunks < kLeastChunks) return TooLittle{chunks, nullptr};
  for (const Statistic& s : statistics) {
    if (!s.optional && std::isnan(s.p)) return TooLittle{chunks, &s};
  }
  return std::nullopt;
}

// The statistics that could be computed.
inline int Computed(const std::vector<Statistic>& statistics) {
  int computed = 0;
  for (const Statistic& s : statistics) computed += std::isnan(s.p) ? 0 : 1;
  return computed;
}

inline bool Flagged(const Statistic& statistic, int computed) {
  return !std::isnan(statistic.p) && statistic.p * computed < kFlagBelow;
}

}  // namespace otpad::tools

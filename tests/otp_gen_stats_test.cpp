// SPDX-License-Identifier: MIT
// Statistical tests of pads from the kernel's random source: symbol frequencies, ordered pairs of
// consecutive symbols, symbols per position within a chunk and per chunk position within a line.
//
// Each test fails when its p-value, Bonferroni-adjusted over the statistics it computes, is below
// 1e-6, so a correct generator fails a given test about once in a million runs. The p-values are
// exact chi-square tail probabilities (the regularised incomplete gamma function), not table
// values. The same tests run on synthetic pads with a known defect, which they must catch, so a
// test that could not fail would show.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "../tools/chi_square.h"
#include "e2e/pad_layout.h"
#include "otp_generate/otp_gen.h"

namespace otpad {
namespace {

constexpr double kAlpha = 1e-6;
constexpr int kSymbols = 36;

// The sample: one large pad (it crosses every internal block and buffer boundary of the
// generator) and many small ones (each starts afresh), 2,000,000 symbols in all.
constexpr std::int64_t kLargePadChunks = 300'000;
constexpr int kSmallPads = 1'000;
constexpr std::int64_t kSmallPadChunks = 100;

// The tail for whole and half-integer shapes a = df / 2 by its finite sums: e^-z sum_{j<a} z^j/j!
// for whole a, erfc(sqrt z) + e^-z sum_{j=1}^{a-1/2} z^(j-1/2) / Gamma(j+1/2) for half-integers.
double FiniteSumTail(double x, int df) {
  const double z = x / 2;
  double sum = 0;
  if (df % 2 == 0) {
    for (int j = 0; j < df / 2; ++j) sum += std::exp(-z + j * std::log(z) - std::lgamma(j + 1.0));
    return sum;
  }
  sum = std::erfc(std::sqrt(z));
  for (int j = 1; j <= df / 2; ++j) {
    sum += std::exp(-z + (j - 0.5) * std::log(z) - std::lgamma(j + 0.5));
  }
  return sum;
}

TEST(ChiSquareTail, AgreesWithFiniteSums) {
  // Below and at the mean, and 3 to 9 standard deviations above it, where the tests' thresholds
  // lie; both branches of ChiSquareTail are met.
  for (int df : {1, 2, 4, 35, 36, 175, 1260, 1295}) {
    for (double sds : {-0.5, 0.0, 3.0, 6.0, 9.0}) {
      const double x = std::max(0.1, df + sds * std::sqrt(2.0 * df));
      SCOPED_TRACE(::testing::Message() << "df " << df << ", x " << x);
      const double want = FiniteSumTail(x, df);
      EXPECT_NEAR(ChiSquareTail(x, df) / want, 1, 1e-9) << want;
    }
  }
}

// Symbol value of a pad byte.
int Value(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' : c - '0' + 26; }

// Calls f(value, position within its chunk, position of its chunk within its line) for every
// symbol of every pad, in order.
template <typename F>
void ForEachSymbol(const std::vector<std::string>& pads, F f) {
  for (const std::string& pad : pads) {
    for (std::size_t i = 0; i < pad.size(); ++i) {
      if (i % 6 == 5) continue;
      f(Value(pad[i]), static_cast<int>(i % 6), static_cast<int>(i / 6 % 10));
    }
  }
}

using Counts = std::array<std::uint64_t, kSymbols>;

// Pearson's statistic for `counts` against the uniform distribution; kSymbols - 1 degrees.
double ChiSquareUniform(const Counts& counts) {
  double total = 0;
  for (std::uint64_t n : counts) total += static_cast<double>(n);
  const double expected = total / kSymbols;
  double statistic = 0;
  for (std::uint64_t n : counts) {
    const double d = static_cast<double>(n) - expected;
    statistic += d * d / expected;
  }
  return statistic;
}

struct Verdict {
  double p = 1;  // the smallest p-value found, times the number of statistics
  std::string detail;
};

// Each group of counts tested against the uniform distribution on its own.
Verdict UniformGroups(const std::vector<Counts>& groups, const std::string& what) {
  Verdict verdict;
  double smallest = 1;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const double statistic = ChiSquareUniform(groups[g]);
    const double p = ChiSquareTail(statistic, kSymbols - 1);
    verdict.detail += what + " " + std::to_string(g) + ": chi-square " + std::to_string(statistic) +
                      " on 35 degrees, p " + std::to_string(p) + "\n";
    smallest = std::min(smallest, p);
  }
  verdict.p = std::min(1.0, smallest * static_cast<double>(groups.size()));
  return verdict;
}

Verdict SymbolFrequencies(const std::vector<std::string>& pads) {
  std::vector<Counts> counts(1);
  ForEachSymbol(pads, [&](int value, int, int) { ++counts[0][value]; });
  return UniformGroups(counts, "all symbols");
}

Verdict PositionWithinChunk(const std::vector<std::string>& pads) {
  std::vector<Counts> counts(5);
  ForEachSymbol(pads, [&](int value, int position, int) { ++counts[position][value]; });
  return UniformGroups(counts, "symbol position in chunk");
}

Verdict ChunkPositionWithinLine(const std::vector<std::string>& pads) {
  std::vector<Counts> counts(10);
  ForEachSymbol(pads, [&](int value, int, int chunk) { ++counts[chunk][value]; });
  return UniformGroups(counts, "chunk position in line");
}

// Good's serial test on overlapping ordered pairs, the sequence read as a cycle: with n_i the
// counts of single symbols and n_ij of pairs over N positions, psi2_m = (36^m / N) sum n^2 - N,
// and psi2_2 - psi2_1 is chi-square with 36^2 - 36 = 1260 degrees of freedom.
Verdict SerialPairs(const std::vector<std::string>& pads) {
  std::vector<int> symbols;
  symbols.reserve(kLargePadChunks * 5 + kSmallPads * kSmallPadChunks * 5);
  ForEachSymbol(pads, [&](int value, int, int) { symbols.push_back(value); });
  std::vector<std::uint64_t> singles(kSymbols);
  std::vector<std::uint64_t> pairs(kSymbols * kSymbols);
  const std::size_t n = symbols.size();
  for (std::size_t i = 0; i < n; ++i) {
    ++singles[symbols[i]];
    ++pairs[symbols[i] * kSymbols + symbols[(i + 1) % n]];
  }
  const auto psi2 = [n](const std::vector<std::uint64_t>& counts) {
    double squares = 0;
    for (std::uint64_t c : counts) squares += static_cast<double>(c) * static_cast<double>(c);
    return static_cast<double>(counts.size()) / static_cast<double>(n) * squares -
           static_cast<double>(n);
  };
  const double statistic = psi2(pairs) - psi2(singles);
  constexpr double kDegrees = kSymbols * kSymbols - kSymbols;
  Verdict verdict;
  verdict.p = ChiSquareTail(statistic, kDegrees);
  verdict.detail = "serial statistic " + std::to_string(statistic) + " on 1260 degrees, p " +
                   std::to_string(verdict.p) + "\n";
  return verdict;
}

// Pads of the sample's shape in the pad layout, each symbol value from `next`, which is told the
// position of the symbol within its chunk and the chunk's position within its line.
template <typename F>
std::vector<std::string> SyntheticPads(F next) {
  std::vector<std::string> pads;
  const auto make = [&](std::int64_t chunks) {
    std::string pad;
    pad.reserve(static_cast<std::size_t>(chunks) * 6);
    for (std::int64_t c = 0; c < chunks; ++c) {
      for (int p = 0; p < 5; ++p) {
        const int v = next(p, static_cast<int>(c % 10));
        pad += static_cast<char>(v < 26 ? 'A' + v : '0' + v - 26);
      }
      pad += (c + 1) % 10 == 0 ? '\n' : ' ';
    }
    pads.push_back(pad);
  };
  make(kLargePadChunks);
  for (int i = 0; i < kSmallPads; ++i) make(kSmallPadChunks);
  return pads;
}

class PadStatistics : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pads_ = new std::vector<std::string>;
    pads_->push_back(GenerateOTP(kLargePadChunks));
    for (int i = 0; i < kSmallPads; ++i) pads_->push_back(GenerateOTP(kSmallPadChunks));
  }
  static void TearDownTestSuite() {
    delete pads_;
    pads_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(testing::IsPadText(pads_->front(), kLargePadChunks));
    for (std::size_t i = 1; i < pads_->size(); ++i) {
      ASSERT_TRUE(testing::IsPadText((*pads_)[i], kSmallPadChunks)) << "pad " << i;
    }
  }
  static const std::vector<std::string>& pads() { return *pads_; }

 private:
  static std::vector<std::string>* pads_;
};

std::vector<std::string>* PadStatistics::pads_ = nullptr;

TEST_F(PadStatistics, SymbolFrequenciesAreUniform) {
  const Verdict verdict = SymbolFrequencies(pads());
  EXPECT_GE(verdict.p, kAlpha) << verdict.detail;
}

TEST_F(PadStatistics, ConsecutiveSymbolsAreIndependent) {
  const Verdict verdict = SerialPairs(pads());
  EXPECT_GE(verdict.p, kAlpha) << verdict.detail;
}

TEST_F(PadStatistics, EveryPositionWithinAChunkIsUniform) {
  const Verdict verdict = PositionWithinChunk(pads());
  EXPECT_GE(verdict.p, kAlpha) << verdict.detail;
}

TEST_F(PadStatistics, EveryChunkPositionWithinALineIsUniform) {
  const Verdict verdict = ChunkPositionWithinLine(pads());
  EXPECT_GE(verdict.p, kAlpha) << verdict.detail;
}

// The defects each test exists for, at the same sample size. The synthetic sources are seeded,
// so these results are fixed.
class DefectivePads : public ::testing::Test {
 protected:
  std::mt19937_64 engine_{20240611};
  int Uniform() { return std::uniform_int_distribution<int>(0, kSymbols - 1)(engine_); }
  // A random byte reduced modulo 36: A to D come 8 times in 256, the others 7.
  int ModuloBiased() { return static_cast<int>(engine_() % 256 % kSymbols); }
};

TEST_F(DefectivePads, ModuloBiasFailsTheFrequencyTest) {
  const auto pads = SyntheticPads([&](int, int) { return ModuloBiased(); });
  EXPECT_LT(SymbolFrequencies(pads).p, kAlpha);
}

TEST_F(DefectivePads, RepeatingSymbolsFailTheSerialTest) {
  // One symbol in a hundred repeats its predecessor; single symbols stay uniform.
  int previous = 0;
  const auto pads = SyntheticPads([&](int, int) {
    if (engine_() % 100 != 0) previous = Uniform();
    return previous;
  });
  EXPECT_GE(SymbolFrequencies(pads).p, kAlpha);
  EXPECT_LT(SerialPairs(pads).p, kAlpha);
}

TEST_F(DefectivePads, OneSkewedPositionInAChunkFailsThePositionTest) {
  const auto pads = SyntheticPads([&](int p, int) { return p == 3 ? ModuloBiased() : Uniform(); });
  EXPECT_LT(PositionWithinChunk(pads).p, kAlpha);
}

TEST_F(DefectivePads, OneSkewedChunkInALineFailsTheChunkPositionTest) {
  // Every tenth chunk of a line, one symbol in ten.
  const auto pads = SyntheticPads([&](int, int c) { return c == 9 ? ModuloBiased() : Uniform(); });
  EXPECT_LT(ChunkPositionWithinLine(pads).p, kAlpha);
}

}  // namespace
}  // namespace otpad

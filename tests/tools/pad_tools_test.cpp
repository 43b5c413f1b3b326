// SPDX-License-Identifier: MIT
// The pieces of the randomness tools: the reading of pad text from a stream (the reader itself is
// tested in tests/pad_definitions/), the bits for the bit batteries, and the symbol-level
// statistics, each shown to catch the defects it exists for.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "chi_square.h"
#include "pad_bits.h"
#include "pad_stats.h"
#include "pad_text.h"

namespace otpad::tools {
namespace {

struct Scanned {
  std::vector<std::uint8_t> values;
  std::vector<std::uint8_t> group_positions;
  std::optional<PadFault> error;
};

Scanned Scan(std::string_view text) {
  PadReader reader(kPadText);
  PadGroups groups;
  reader.Feed(text, groups);
  return {std::move(groups.values), std::move(groups.places), reader.Finish()};
}

std::string Bits(std::string_view text) {
  const Scanned scanned = Scan(text);
  EXPECT_FALSE(scanned.error) << PadFaultText(*scanned.error);
  BitCarry carry;
  std::string out;
  AppendBits(carry, scanned.values, out);
  return out;
}

std::string Hex(std::string_view bytes) {
  std::string hex;
  for (const char c : bytes) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    const auto b = static_cast<unsigned char>(c);
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0xF];
  }
  return hex;
}

// What ReadPadText hands out of `text`, read from a file, and how it ends.
struct Streamed {
  std::vector<std::uint8_t> values;
  std::vector<std::uint8_t> group_positions;
  int pieces = 0;
  std::optional<PadTextFailure> failure;
};

Streamed Stream(const std::string& text) {
  Streamed streamed;
  const int fd = memfd_create("pad", 0);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  EXPECT_EQ(lseek(fd, 0, SEEK_SET), 0);
  streamed.failure =
      ReadPadText(fd, [&](std::span<const std::uint8_t> v, std::span<const std::uint8_t> g) {
        EXPECT_EQ(v.size(), 5 * g.size());
        streamed.values.insert(streamed.values.end(), v.begin(), v.end());
        streamed.group_positions.insert(streamed.group_positions.end(), g.begin(), g.end());
        ++streamed.pieces;
        return true;
      });
  close(fd);
  return streamed;
}

// The fault that ended a stream, or a failure of the test.
PadFault FaultOf(const Streamed& streamed) {
  EXPECT_TRUE(streamed.failure && std::holds_alternative<PadFault>(*streamed.failure));
  return streamed.failure && std::holds_alternative<PadFault>(*streamed.failure)
             ? std::get<PadFault>(*streamed.failure)
             : PadFault{0, 0, "no fault"};
}

const std::string kLine = "ABCDE FGHIJ KLMNO PQRST UVWXY Z0123 45678 9ABCD EFGHI JKLMN\n";
constexpr std::size_t kPiece = std::size_t{1} << 20;

// The reader hands out whole groups only, however the input falls into pieces, and all of them.
TEST(PadText, ReadsWholeGroupsFromAStream) {
  std::string text;
  while (text.size() < (std::size_t{5} << 20)) text += kLine + "ABCDE FGHIJ KLM99 \n";
  const Streamed streamed = Stream(text);
  ASSERT_FALSE(streamed.failure) << PadFaultText(FaultOf(streamed));
  EXPECT_GT(streamed.pieces, 4);
  const Scanned whole = Scan(text);
  EXPECT_EQ(streamed.values, whole.values);
  EXPECT_EQ(streamed.group_positions, whole.group_positions);
}

// A character at a fault that the reading's pieces cut in two is named whole, as the reader names
// it in a text that comes at once; and nothing is handed out from the piece with the fault.
TEST(PadText, NamesACharacterCutBetweenTwoPieces) {
  std::string text;
  while (text.size() + kLine.size() < kPiece) text += kLine;
  text += std::string(kPiece - 1 - text.size(), '\n');
  text +=
      "\xC3\x89"
      "BCDE \n";
  const Streamed streamed = Stream(text);
  EXPECT_EQ(PadFaultText(FaultOf(streamed)), PadFaultText(*Scan(text).error));
  EXPECT_EQ(FaultOf(streamed).what, "U+00C9 is not one of the pad's symbols A-Z and 0-9");
  EXPECT_EQ(streamed.pieces, 0);
}

// A fault is refused where it lies, and nothing of the piece it lies in, nor after, is handed
// out, though it may be found a piece or more later: a group that runs on past its piece is
// refused where it began, and a group whose last symbol ends a piece has its separator, and so
// its end, in the next.
TEST(PadText, HoldsThePieceWhereAFaultLies) {
  std::string lines;
  while (lines.size() + kLine.size() < kPiece - 100) lines += kLine;
  const std::size_t lines_groups = lines.size() / kLine.size() * 10;
  // The lines, then empty lines up to a group whose last symbol is the first piece's last byte.
  const std::string cut_group = lines + std::string(kPiece - 5 - lines.size(), '\n') + "ABCDE";
  const std::string long_group(3'000'000, 'A');
  struct Case {
    const char* name;
    std::string text;
    std::size_t handed_out;  // groups
  };
  const Case cases[] = {
      {"a long group alone", long_group, 0},
      {"a long group after a group", "ABCDE " + long_group + "\n", 0},
      {"a long group that began in the first piece", lines + long_group + " \n", 0},
      {"a long group that began in the second piece",
       lines + std::string(200, '\n') + long_group + " \n", lines_groups},
      {"a group cut at the piece's end, then a long group", cut_group + " " + long_group + " \n",
       lines_groups},
      {"a group cut at the piece's end, one symbol too long", cut_group + "A \n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Streamed streamed = Stream(c.text);
    EXPECT_EQ(PadFaultText(FaultOf(streamed)), PadFaultText(*Scan(c.text).error));
    EXPECT_EQ(streamed.group_positions.size(), c.handed_out);
  }
}

TEST(PadBits, ExactBitsOfSmallInputs) {
  struct Case {
    const char* text;
    const char* hex;
  };
  const Case cases[] = {
      // 25 zero bits: three bytes, the last bit dropped.
      {"AAAAA ", "000000"},
      // 1 2 3 4 5: 00001 00010 00011 00100 00101.
      {"BCDEF ", "088642"},
      // 32 33 34 35 are 00 01 10 11, then Z = 25 = 11001.
      {"6789Z ", "1B"},
      // Ten 35s: twenty one-bits.
      {"99999 99999 ", "FFFF"},
      // 31 = 5 = 11111 five times, 0 = A five times: 25 ones then 25 zeros.
      {"55555 AAAAA ", "FFFFFF800000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Hex(Bits(c.text)), c.hex);
  }
}

TEST(PadBits, PiecesGiveTheSameBitsAsTheWhole) {
  const std::vector<std::uint8_t> values = {1, 35, 7, 32, 30, 0, 33, 34, 31, 12, 35, 35, 2};
  BitCarry whole_carry;
  std::string whole;
  AppendBits(whole_carry, values, whole);
  for (std::size_t split = 0; split <= values.size(); ++split) {
    SCOPED_TRACE(split);
    BitCarry carry;
    std::string pieces;
    AppendBits(carry, std::span(values).first(split), pieces);
    AppendBits(carry, std::span(values).subspan(split), pieces);
    EXPECT_EQ(pieces, whole);
    EXPECT_EQ(carry.count, whole_carry.count);
  }
}

TEST(ChiSquare, KnownValues) {
  const std::array<int, 3> cells = {10, 20, 30};
  EXPECT_DOUBLE_EQ(ChiSquareUniform(std::span<const int>(cells)), 10);
  EXPECT_NEAR(ChiSquareTail(10, 2) / std::exp(-5.0), 1, 1e-12);
}

// Far beyond the finite-sum check of the generator's tests: the whole chunk's 36^5 - 1 degrees of
// freedom, where the Wilson-Hilferty cube-root approximation is good to about 1e-6.
TEST(ChiSquare, TailForMillionsOfDegrees) {
  constexpr double kDegrees = 36.0 * 36 * 36 * 36 * 36 - 1;
  for (const double sds : {-2.0, 0.0, 1.0, 3.0, 5.0, 7.0}) {
    const double x = kDegrees + sds * std::sqrt(2 * kDegrees);
    SCOPED_TRACE(::testing::Message() << "x " << x);
    const double h = 2 / (9 * kDegrees);
    const double z = (std::cbrt(x / kDegrees) - (1 - h)) / std::sqrt(h);
    const double want = std::erfc(z / std::sqrt(2.0)) / 2;
    EXPECT_NEAR(ChiSquareTail(x, kDegrees) / want, 1, 1e-5) << want;
  }
}

TEST(PadStatistics, ComputedOnlyWithFiveExpectedInEveryCell) {
  struct Case {
    std::vector<std::uint64_t> cells;
    bool computed;
  };
  const Case cases[] = {{{5, 5, 5}, true}, {{4, 5, 5}, false}, {{15, 0, 0}, true}, {{0, 0}, false}};
  for (const Case& c : cases) {
    const Statistic s = UniformStatistic("cells", std::span<const std::uint64_t>(c.cells));
    EXPECT_EQ(!std::isnan(s.p), c.computed) << ::testing::PrintToString(c.cells);
  }
}

// Flagged when p times the number of statistics computed is below 1e-6, not p alone: a good
// generator's smallest p among 40 statistics is below 1e-6 about once in 25,000 runs.
TEST(PadStatistics, FlaggedAfterTheCorrectionForHowManyWereComputed) {
  struct Case {
    double p;
    int computed;
    bool flagged;
  };
  const Case cases[] = {{5e-7, 1, true},
                        {5e-7, 40, false},
                        {2e-8, 40, true},
                        {2.6e-8, 40, false},
                        {std::nan(""), 40, false}};
  for (const Case& c : cases) {
    Statistic s{"s", 1};
    s.p = c.p;
    EXPECT_EQ(Flagged(s, c.computed), c.flagged) << c.p << " of " << c.computed;
  }
}

// The whole chunks are listed until there are kListedChunks, then counted in the table of all
// 36^5, the list's among them; and more than 2^32 copies of one chunk, about 26 GB of pad, are
// counted, not wrapped to none.
TEST(PadStatistics, WholeChunksListedThenCounted) {
  const auto value_of = [](std::size_t c) { return static_cast<std::uint32_t>(c * 7919 % 1000); };
  std::vector<std::uint8_t> values;
  for (std::size_t c = 0; c < kListedChunks + 500; ++c) {
    for (const std::uint32_t place : {36u * 36 * 36 * 36, 36u * 36 * 36, 36u * 36, 36u, 1u}) {
      values.push_back(static_cast<std::uint8_t>(value_of(c) / place % 36));
    }
  }
  const std::vector<std::uint8_t> places(values.size() / 5);
  SymbolCounts counts;
  const std::size_t before = kListedChunks - 1;
  CountGroups(counts, std::span(values).first(before * 5), std::span(places).first(before));
  EXPECT_TRUE(counts.whole.empty());
  EXPECT_EQ(counts.listed.size(), before);
  CountGroups(counts, std::span(values).subspan(before * 5), std::span(places).subspan(before));
  EXPECT_TRUE(counts.listed.empty());
  ASSERT_EQ(counts.whole.size(), kChunkCells);
  std::vector<std::uint64_t> want(kChunkCells);
  for (std::size_t c = 0; c < places.size(); ++c) ++want[value_of(c)];
  EXPECT_EQ(counts.whole, want);

  counts.whole[0] = 0xFFFFFFFF;
  const std::array<std::uint8_t, 5> chunk{};
  const std::array<std::uint8_t, 1> place{};
  CountGroups(counts, chunk, place);
  EXPECT_EQ(counts.whole[0], std::uint64_t{1} << 32);
}

// Below kLeastChunks of whole lines there is too little to test; from it, every statistic but the
// whole chunk is computed, unless lines of fewer groups leave one short.
TEST(PadStatistics, TooLittleToTestBelowTheLeastChunks) {
  std::mt19937_64 engine(7);
  struct Case {
    std::uint64_t chunks;
    int line_groups;
    bool too_few_chunks;
    const char* short_statistic;  // the one named, if any
  };
  const Case cases[] = {
      {1, 10, true, nullptr},
      {kLeastChunks - 1, 10, true, nullptr},
      {kLeastChunks, 10, false, nullptr},
      {kLeastChunks, 1, false, "symbols of chunk 2 of a line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.chunks << " chunks, " << c.line_groups << " a line");
    std::vector<std::uint8_t> values(c.chunks * 5);
    for (std::uint8_t& v : values) v = static_cast<std::uint8_t>(engine() % 36);
    std::vector<std::uint8_t> places(c.chunks);
    for (std::size_t g = 0; g < places.size(); ++g) places[g] = g % c.line_groups;
    SymbolCounts counts;
    CountGroups(counts, values, places);
    const std::vector<Statistic> statistics = Statistics(counts);
    const auto too_little = TooLittleToTest(counts.chunks, statistics);
    if (!c.too_few_chunks && c.short_statistic == nullptr) {
      EXPECT_FALSE(too_little);
      EXPECT_EQ(Computed(statistics), 33);
      continue;
    }
    ASSERT_TRUE(too_little);
    EXPECT_EQ(too_little->chunks, c.chunks);
    if (c.short_statistic == nullptr) {
      EXPECT_EQ(too_little->statistic, nullptr);
    } else {
      ASSERT_NE(too_little->statistic, nullptr);
      EXPECT_EQ(too_little->statistic->name, c.short_statistic);
      EXPECT_EQ(too_little->statistic->counts, 0);
      EXPECT_EQ(too_little->statistic->needed, 180);
    }
  }
}

// A source of symbols: the value at position p (0 to 4) of a chunk, given the chunk so far and
// the last symbol of the chunk before.
using Source = std::function<int(std::mt19937_64&, const std::array<int, 5>&, int p, int before)>;

constexpr int kChunks = 300'000;

std::string PadFrom(const Source& source) {
  std::mt19937_64 engine(20240611);
  std::string pad;
  std::array<int, 5> chunk{};
  int before = 0;
  for (int c = 0; c < kChunks; ++c) {
    for (int p = 0; p < 5; ++p) {
      chunk[p] = source(engine, chunk, p, before);
      pad += NumToCharMap[chunk[p]];
    }
    before = chunk[4];
    pad += (c + 1) % 10 == 0 ? '\n' : ' ';
  }
  return pad;
}

int Uniform(std::mt19937_64& engine) { return static_cast<int>(engine() % 36); }

// Whether the bytes of the bit stream are uniform, and which statistics flag the pad.
struct Findings {
  double byte_p;
  std::set<std::string> flagged;
  std::set<std::string> computed;
};

Findings Examine(const std::string& pad) {
  const Scanned scanned = Scan(pad);
  EXPECT_FALSE(scanned.error);
  BitCarry carry;
  std::string bits;
  AppendBits(carry, scanned.values, bits);
  std::array<std::uint64_t, 256> bytes{};
  for (const char b : bits) ++bytes[static_cast<unsigned char>(b)];
  Findings findings;
  findings.byte_p = ChiSquareTail(ChiSquareUniform(std::span<const std::uint64_t>(bytes)), 255);
  SymbolCounts counts;
  CountGroups(counts, scanned.values, scanned.group_positions);
  const auto statistics = Statistics(counts);
  for (const Statistic& s : statistics) {
    if (!std::isnan(s.p)) findings.computed.insert(s.name);
    if (Flagged(s, Computed(statistics))) findings.flagged.insert(s.name);
  }
  return findings;
}

// The names of groups of statistics, to say which a defect must flag.
std::set<std::string> Names(std::initializer_list<std::set<std::string>> groups) {
  std::set<std::string> names;
  for (const auto& group : groups) names.insert(group.begin(), group.end());
  return names;
}
std::set<std::string> Numbered(const std::string& before, int count, const std::string& after) {
  std::set<std::string> names;
  for (int i = 1; i <= count; ++i) names.insert(before + std::to_string(i) + after);
  return names;
}
const std::set<std::string> kShare = {"share of 32-35 (digits 6-9)"};
const std::set<std::string> kFirstThree = {"first three symbols of a chunk"};
const std::set<std::string> kLastThree = {"last three symbols of a chunk"};
// Every table of single symbols, which a bias of the symbols' frequencies shows in.
const std::set<std::string> kSingles = Names({{"symbols"},
                                              Numbered("symbols at position ", 5, " of a chunk"),
                                              Numbered("symbols of chunk ", 10, " of a line")});
const std::set<std::string> kPairsWithin = {
    "pairs at positions 1-2 of a chunk", "pairs at positions 2-3 of a chunk",
    "pairs at positions 3-4 of a chunk", "pairs at positions 4-5 of a chunk"};
const std::set<std::string> kPairsAcross =
    Names({Numbered("pairs across the space after chunk ", 9, ""),
           {"pairs across the line feed after chunk 10"}});

TEST(PadStatistics, EachDefectIsCaughtWhereItShouldBe) {
  const auto mod36 = [](std::mt19937_64& e) { return static_cast<int>(e() % 256 % 36); };
  // What the byte counts of the bit stream show.
  enum Bits { kUniformBytes, kBiasedBytes, kEither };
  struct Case {
    const char* name;
    Source source;
    Bits bits;
    std::set<std::string> flagged;  // exactly these
  };
  const Case cases[] = {
      {"uniform", [](auto& e, auto&, int, int) { return Uniform(e); }, kUniformBytes, {}},
      // A-D 8 times in 256, the rest 7: too weak for the pairs across a separator, which have a
      // tenth of the counts each.
      {"every symbol from a byte mod 36", [&](auto& e, auto&, int, int) { return mod36(e); },
       kBiasedBytes, Names({kSingles, kShare, kPairsWithin, kFirstThree, kLastThree})},
      // The bias the bits cannot show: uniform within each block, but 32-35 a fifth of the time.
      {"the digits 6-9 a total of 0.2",
       [](auto& e, auto&, int, int) {
         return e() % 5 == 0 ? 32 + static_cast<int>(e() % 4) : static_cast<int>(e() % 32);
       },
       kUniformBytes,
       Names({kSingles, kShare, kPairsWithin, kPairsAcross, kFirstThree, kLastThree})},
      {"the third symbol repeats the second one time in 20",
       [](auto& e, auto& chunk, int p, int) {
         return p == 2 && e() % 20 == 0 ? chunk[1] : Uniform(e);
       },
       kBiasedBytes, Names({{"pairs at positions 2-3 of a chunk"}, kFirstThree})},
      {"a chunk starts with the symbol that ended the one before one time in 20",
       [](auto& e, auto&, int p, int before) {
         return p == 0 && e() % 20 == 0 ? before : Uniform(e);
       },
       kBiasedBytes, kPairsAcross},
      // Pairwise independent, so only a test of three symbols sees it.
      {"the fifth symbol is the sum of the third and fourth one time in 20",
       [](auto& e, auto& chunk, int p, int) {
         return p == 4 && e() % 20 == 0 ? (chunk[2] + chunk[3]) % 36 : Uniform(e);
       },
       kEither, kLastThree},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Findings findings = Examine(PadFrom(c.source));
    EXPECT_EQ(findings.flagged, c.flagged);
    if (c.bits == kBiasedBytes) {
      EXPECT_LT(findings.byte_p, 1e-6);
    } else if (c.bits == kUniformBytes) {
      EXPECT_GE(findings.byte_p, 1e-6);
    }
    // Everything but the whole chunk, which needs 36^5 * 5 chunks.
    EXPECT_EQ(findings.computed.size(), 33u);
    EXPECT_FALSE(findings.computed.contains("whole chunk"));
  }
}

}  // namespace
}  // namespace otpad::tools

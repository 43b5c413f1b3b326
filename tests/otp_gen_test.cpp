// SPDX-License-Identifier: MIT
#include "otp_generate/otp_gen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "e2e/pad_layout.h"
#include "helpers/chosen_words.h"
#include "pad_definitions/pad_definitions.h"

namespace otpad {
namespace {

using testing::CountingSource;
using testing::IsPadText;
using testing::kAtThreshold;
using testing::kJustBelowThreshold;

// A source that repeats one 32-bit word after an optional prefix of other words.
RandomFill WordsThen(std::vector<std::uint32_t> prefix, std::uint32_t repeated) {
  auto position = std::make_shared<std::size_t>(0);
  return [prefix, repeated, position](std::span<std::uint8_t> out) {
    for (std::size_t i = 0; i < out.size(); i += 4) {
      const std::uint32_t word = *position < prefix.size() ? prefix[*position] : repeated;
      std::memcpy(out.data() + i, &word, 4);
      ++*position;
    }
  };
}

std::uint32_t ChunkValue(std::string_view five_symbols) {
  std::uint32_t value = 0;
  for (char c : five_symbols) {
    const auto digit = static_cast<std::uint32_t>(c >= 'A' ? c - 'A' : c - '0' + 26);
    value = value * 36 + digit;
  }
  return value;
}

TEST(GenerateOTP, NonPositiveCountsAreEmptyAndDrawNothing) {
  const RandomFill must_not_draw = [](std::span<std::uint8_t>) { FAIL() << "random source used"; };
  for (std::int64_t chunks : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{-5},
                              std::numeric_limits<std::int64_t>::min()}) {
    SCOPED_TRACE(chunks);
    EXPECT_EQ(GenerateOTPFrom(chunks, must_not_draw), "");
  }
}

// Counts whose text no string can hold are refused before anything is drawn or allocated, also
// where 6 * chunks wraps around in size_t and would look small.
TEST(GenerateOTP, CountsBeyondAnyStringAreRefused) {
  const RandomFill must_not_draw = [](std::span<std::uint8_t>) { FAIL() << "random source used"; };
  const auto first_too_large = static_cast<std::int64_t>(std::string().max_size() / 6 + 1);
  const std::int64_t wraps_to_two = 3074457345618258603;  // 6 * this = 2^64 + 2
  for (const std::int64_t chunks :
       {first_too_large, wraps_to_two, std::numeric_limits<std::int64_t>::max()}) {
    SCOPED_TRACE(chunks);
    EXPECT_THROW(GenerateOTPFrom(chunks, must_not_draw), std::length_error);
  }
}

// Beyond a line, from the kernel's source: around the count from which the vector loop runs
// (4096), around one block of random words (16384 chunks' worth), and into a mapping of its own.
TEST(GenerateOTP, LayoutForCountsAroundALine) {
  for (std::int64_t chunks : {1, 3, 9, 10, 11, 25, 100, 1001, 2559, 2560, 2561, 4095, 4096, 4097,
                              5127, 16383, 16384, 16385, 1'000'003}) {
    SCOPED_TRACE(chunks);
    const std::string pad = GenerateOTP(chunks);
    EXPECT_TRUE(IsPadText(pad, chunks));
  }
}

// The words are handed over as native 32-bit numbers, so the text is the same on either byte
// order; chunks whose six bytes all differ show any byte stored in the wrong place.
TEST(GenerateOTP, ExactBytesOfSmallPads) {
  struct Case {
    const char* name;
    std::int64_t chunks;
    std::vector<std::uint32_t> words;
    std::uint32_t then;
    std::string expected;
  };
  const Case cases[] = {
      {"word 1 gives the value 0", 1, {1}, 0xFFFFFFFF, "AAAAA "},
      {"the last word, over a line",
       11,
       {},
       0xFFFFFFFF,
       "99999 99999 99999 99999 99999 99999 99999 99999 99999 99999\n99999 "},
      {"word 72 gives the value 1", 2, {72}, 0xFFFFFFFF, "AAAAB 99999 "},
      {"the word at the threshold is kept, the one just below it is not",
       2,
       {kJustBelowThreshold, kAtThreshold},
       0xFFFFFFFF,
       "ABJUI 99999 "},
      // 0x00357FA6 * 36^5 / 2^32 = 49360 = "ABCDE" in base 36, and so on.
      {"a different symbol in every place",
       11,
       {0x00357FA6, 0xE2F3AB4A, 0xB70CAABB},
       0x763B8469,
       "ABCDE 56789 Z0Y1X QWT5N QWT5N QWT5N QWT5N QWT5N QWT5N QWT5N\nQWT5N "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GenerateOTPFrom(c.chunks, WordsThen(c.words, c.then)), c.expected);
  }
}

// Word 0 is the one word that would give the value 0 a 72nd way to be drawn: it must be skipped,
// however often it comes, and the next acceptable word decides the chunk.
TEST(GenerateOTP, RejectedWordsAreSkipped) {
  EXPECT_EQ(GenerateOTPFrom(1, WordsThen(std::vector<std::uint32_t>(10000, 0), 72)), "AAAAB ");
  EXPECT_EQ(GenerateOTPFrom(2, WordsThen({0, 0, 0, 0xFFFFFFFF, 0}, 72)), "99999 AAAAB ");
}

std::uint32_t Power36(std::size_t exponent) {
  std::uint32_t power = 1;
  while (exponent-- > 0) power *= 36;
  return power;
}

// The first word of `value` under w -> floor(w * 36^5 / 2^32), the map the chunks follow.
std::uint32_t FirstWordOf(std::uint64_t value) {
  constexpr std::uint64_t kValues = 36 * 36 * 36 * 36 * 36;
  return static_cast<std::uint32_t>(((value << 32) + kValues - 1) / kValues);
}

// Of a value's words, all are accepted when it has 71, and all but the first when it has 72; a
// rejected word leaves the chunk to the next word, here the last word of all ("99999").
TEST(GenerateOTP, ExactlyOneWordOfEachValueWith72IsRejected) {
  struct Case {
    const char* name;
    std::uint32_t value;
    std::uint32_t words;
  };
  const Case cases[] = {
      {"bottom", 0, 72}, {"71 words", 1, 71}, {"middle", 30233088, 72}, {"top", 60466143, 72}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint32_t first = FirstWordOf(c.value);
    ASSERT_EQ(FirstWordOf(c.value + 1) - first, c.words);
    std::string symbols;
    for (std::size_t i = 5; i-- > 0;) symbols += NumToCharMap[c.value / Power36(i) % 36];
    for (std::uint32_t k = 0; k < c.words; ++k) {
      SCOPED_TRACE(k);
      const bool rejected = c.words == 72 && k == 0;
      EXPECT_EQ(GenerateOTPFrom(1, WordsThen({first + k}, 0xFFFFFFFF)),
                (rejected ? "99999" : symbols) + " ");
    }
  }
}

// Feeding consecutive words shows the mapping itself: each chunk value must come from exactly 71
// words, in increasing order, with the rejected words in between taking no value. Windows at the
// bottom, in the middle and at the top of the words give every symbol position every symbol.
TEST(GenerateOTP, EveryValueHasTheSameNumberOfWords) {
  constexpr std::int64_t kValues = 3000;
  // The top window stops short of 2^32 by more than its rejected words can take.
  for (std::uint32_t first_word : {0u, 0x80000000u, 0xFFFFFFFFu - 220000u}) {
    SCOPED_TRACE(first_word);
    CountingSource source;
    source.next = first_word;
    const std::string pad = GenerateOTPFrom(kValues * 71, source.Fill());
    std::map<std::uint32_t, int> words_per_value;
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < pad.size(); i += 6) {
      const std::uint32_t value = ChunkValue(std::string_view(pad).substr(i, 5));
      ASSERT_GE(value, previous) << "at chunk " << i / 6;
      previous = value;
      ++words_per_value[value];
    }
    ASSERT_GT(source.next, first_word) << "the words ran past 2^32";
    // The window may begin and end part way through a value's words; the values between are
    // whole, and none is missing.
    ASSERT_GE(words_per_value.size(), static_cast<std::size_t>(kValues));
    words_per_value.erase(words_per_value.begin());
    words_per_value.erase(std::prev(words_per_value.end()));
    EXPECT_EQ(words_per_value.rbegin()->first - words_per_value.begin()->first + 1,
              words_per_value.size());
    for (const auto& [value, words] : words_per_value) EXPECT_EQ(words, 71) << "value " << value;
  }
}

TEST(GenerateOTP, AsksForFourBytesAChunkInBlocksOfAtMost64KiB) {
  const std::int64_t chunks = 50000;
  std::vector<std::size_t> requests;
  const RandomFill all_ones = [&requests](std::span<std::uint8_t> out) {
    requests.push_back(out.size());
    std::memset(out.data(), 0xFF, out.size());
  };
  EXPECT_TRUE(IsPadText(GenerateOTPFrom(chunks, all_ones), chunks));
  EXPECT_EQ(requests, (std::vector<std::size_t>{65536, 65536, 65536, 3392}));

  requests.clear();
  GenerateOTPFrom(200, all_ones);
  EXPECT_EQ(requests, std::vector<std::size_t>{800});
}

TEST(GenerateOTP, ReadsBackAsTheDrawnSymbols) {
  CountingSource source;
  source.next = 1;
  const std::int64_t chunks = 23;
  const std::string pad = GenerateOTPFrom(chunks, source.Fill());
  const std::vector<std::int64_t> nums = TextToNums(pad);
  ASSERT_EQ(nums.size(), static_cast<std::size_t>(chunks * 5));
  for (std::size_t i = 0; i < nums.size(); ++i) {
    EXPECT_EQ(NumToCharMap[nums[i]], pad[i / 5 * 6 + i % 5]) << "symbol " << i;
  }
}

TEST(MaxPadChunks, FitsInHalfOfMemoryAndInTheSymbolCount) {
  const PadLimit limit = MaxPadChunks();
  const MemoryLimit memory = UsableMemory();
  EXPECT_GT(limit.chunks, 1'000'000);
  EXPECT_LE(limit.chunks, std::numeric_limits<std::int64_t>::max() / 5);
  // Within one chunk of half the memory (the memory figures may move between the two calls).
  EXPECT_NEAR(static_cast<double>(limit.chunks), static_cast<double>(memory.bytes / 12),
              static_cast<double>(memory.bytes) / 100);
}

}  // namespace
}  // namespace otpad

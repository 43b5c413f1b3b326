#include "otp_generate/otp_gen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "e2e/pad_layout.h"
#include "pad_definitions/pad_definitions.h"

namespace otpad {
namespace {

using testing::IsPadText;

// A random source that hands out consecutive 32-bit words starting at `next`, and records the
// size of every request.
struct CountingSource {
  std::uint32_t next = 0;
  std::vector<std::size_t> requests;

  RandomFill Fill() {
    return [this](std::span<std::uint8_t> out) {
      requests.push_back(out.size());
      ASSERT_EQ(out.size() % 4, 0u);
      for (std::size_t i = 0; i < out.size(); i += 4) {
        std::memcpy(out.data() + i, &next, 4);
        ++next;
      }
    };
  }
};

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
    EXPECT_EQ(testOnlyGenerateOTP(chunks, must_not_draw), "");
  }
}

TEST(GenerateOTP, LayoutForCountsAroundALine) {
  for (std::int64_t chunks : {1, 3, 9, 10, 11, 25, 100, 1001}) {
    SCOPED_TRACE(chunks);
    const std::string pad = GenerateOTP(chunks);
    EXPECT_TRUE(IsPadText(pad, chunks));
  }
}

TEST(GenerateOTP, ExactBytesOfSmallPads) {
  CountingSource source;
  source.next = 1;  // words 1..71 all give the value 0, word 72 gives 1
  EXPECT_EQ(testOnlyGenerateOTP(1, source.Fill()), "AAAAA ");
  EXPECT_EQ(testOnlyGenerateOTP(11, WordsThen({}, 0xFFFFFFFF)),
            "99999 99999 99999 99999 99999 99999 99999 99999 99999 99999\n99999 ");
  EXPECT_EQ(testOnlyGenerateOTP(2, WordsThen({72}, 0xFFFFFFFF)), "AAAAB 99999 ");
}

// Word 0 is the one word that would give the value 0 a 72nd way to be drawn: it must be skipped,
// however often it comes, and the next acceptable word decides the chunk.
TEST(GenerateOTP, RejectedWordsAreSkipped) {
  EXPECT_EQ(testOnlyGenerateOTP(1, WordsThen(std::vector<std::uint32_t>(10000, 0), 72)), "AAAAB ");
  EXPECT_EQ(testOnlyGenerateOTP(2, WordsThen({0, 0, 0, 0xFFFFFFFF, 0}, 72)), "99999 AAAAB ");
}

// Feeding every word in order from 0 shows the mapping itself: each chunk value must come from
// exactly 71 words, in increasing order, with the rejected words in between taking no value.
TEST(GenerateOTP, EveryValueHasTheSameNumberOfWords) {
  constexpr std::int64_t kValues = 3000;
  CountingSource source;
  const std::string pad = testOnlyGenerateOTP(kValues * 71, source.Fill());
  std::map<std::uint32_t, int> words_per_value;
  std::uint32_t previous = 0;
  for (std::size_t i = 0; i < pad.size(); i += 6) {
    const std::uint32_t value = ChunkValue(std::string_view(pad).substr(i, 5));
    ASSERT_GE(value, previous) << "at chunk " << i / 6;
    previous = value;
    ++words_per_value[value];
  }
  ASSERT_EQ(words_per_value.size(), static_cast<std::size_t>(kValues));
  EXPECT_EQ(words_per_value.begin()->first, 0u);
  EXPECT_EQ(words_per_value.rbegin()->first, static_cast<std::uint32_t>(kValues - 1));
  for (const auto& [value, words] : words_per_value) EXPECT_EQ(words, 71) << "value " << value;
}

TEST(GenerateOTP, AsksForFourBytesAChunkInBlocksOfAtMost64KiB) {
  const std::int64_t chunks = 50000;
  std::vector<std::size_t> requests;
  const RandomFill all_ones = [&requests](std::span<std::uint8_t> out) {
    requests.push_back(out.size());
    std::memset(out.data(), 0xFF, out.size());
  };
  EXPECT_TRUE(IsPadText(testOnlyGenerateOTP(chunks, all_ones), chunks));
  EXPECT_EQ(requests, (std::vector<std::size_t>{65536, 65536, 65536, 3392}));

  requests.clear();
  testOnlyGenerateOTP(200, all_ones);
  EXPECT_EQ(requests, std::vector<std::size_t>{800});
}

TEST(GenerateOTP, ReadsBackAsTheDrawnSymbols) {
  CountingSource source;
  source.next = 1;
  const std::int64_t chunks = 23;
  const std::string pad = testOnlyGenerateOTP(chunks, source.Fill());
  const std::vector<std::int64_t> nums = TextToNums(pad);
  ASSERT_EQ(nums.size(), static_cast<std::size_t>(chunks * 5));
  for (std::size_t i = 0; i < nums.size(); ++i) {
    EXPECT_EQ(NumToCharMap[nums[i]], pad[i / 5 * 6 + i % 5]) << "symbol " << i;
  }
}

TEST(MaxPadChunks, FitsInHalfOfMemoryAndInTheSymbolCount) {
  const std::int64_t limit = MaxPadChunks();
  EXPECT_GT(limit, 1'000'000);
  EXPECT_LE(limit, std::numeric_limits<std::int64_t>::max() / 5);
}

}  // namespace
}  // namespace otpad

// SPDX-License-Identifier: MIT
#include "sheet/bidi.h"

#include <gtest/gtest.h>
#include <unicode/ubidi.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace otpad::sheet {
namespace {

// The characters of the line in the order they are shown, as indices into the line.
std::vector<int> Shown(const OrderedLine& line) {
  std::vector<int> shown;
  for (const LevelRun& run : line.runs) {
    for (std::size_t i = 0; i < run.end - run.begin; ++i) {
      shown.push_back(static_cast<int>(run.level % 2 == 1 ? run.end - 1 - i : run.begin + i));
    }
  }
  return shown;
}

// The same, as ICU's implementation of the bidirectional algorithm orders them.
std::vector<int> ShownByIcu(std::u32string_view line, bool right_to_left) {
  std::u16string text;
  for (const char32_t c : line) text.push_back(static_cast<char16_t>(c));  // all in the BMP
  UErrorCode status = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_open();
  ubidi_setPara(bidi, text.data(), static_cast<int32_t>(text.size()), right_to_left ? 1 : 0,
                nullptr, &status);
  std::vector<int> shown(text.size());
  ubidi_getVisualMap(bidi, shown.data(), &status);
  ubidi_close(bidi);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  return shown;
}

TEST(RunsRightToLeft, FollowsTheFirstLetterThatHasADirection) {
  EXPECT_FALSE(RunsRightToLeft(U"Alice to Bob"));
  EXPECT_TRUE(RunsRightToLeft(U"\u05e9\u05dc\u05d5\u05dd abc"));
  EXPECT_TRUE(RunsRightToLeft(U"12 (\u0645\u0631\u062d\u0628\u0627)"));
  EXPECT_FALSE(RunsRightToLeft(U"12 abc \u05e9"));
  EXPECT_FALSE(RunsRightToLeft(U"12 !"));  // no letter: left to right
  EXPECT_FALSE(RunsRightToLeft(U""));
}

// Lines whose order is worked out by hand: Latin a-z, Hebrew for the capitals' places.
TEST(OrderLine, ShowsEachRunInItsDirection) {
  const std::u32string kAlef = U"\u05d0\u05d1\u05d2";  // three Hebrew letters
  struct Case {
    std::u32string line;
    bool right_to_left;
    std::vector<LevelRun> runs;  // from the left
  };
  const std::vector<Case> cases = {
      {U"abc", false, {{0, 3, 0}}},
      {kAlef, true, {{0, 3, 1}}},
      {U"abc " + kAlef + U" def", false, {{0, 4, 0}, {4, 7, 1}, {7, 11, 0}}},
      // Digits after a right-to-left word run left to right within it.
      {kAlef + U" 12", true, {{4, 6, 2}, {0, 4, 1}}},
      // Blanks at the end of the line take the paragraph's direction.
      {U"abc  ", true, {{3, 5, 1}, {0, 3, 2}}},
      {U"", false, {}},
  };
  for (const Case& c : cases) {
    const OrderedLine line = OrderLine(c.line, c.right_to_left);
    ASSERT_EQ(line.runs.size(), c.runs.size()) << "line of " << c.line.size();
    for (std::size_t i = 0; i < c.runs.size(); ++i) {
      EXPECT_EQ(line.runs[i].begin, c.runs[i].begin) << "run " << i;
      EXPECT_EQ(line.runs[i].end, c.runs[i].end) << "run " << i;
      EXPECT_EQ(line.runs[i].level, c.runs[i].level) << "run " << i;
    }
  }
}

// Random lines of letters of both directions, digits of both kinds, blanks, punctuation,
// brackets and marks on letters, in both paragraph directions, are shown in the order ICU shows
// them. (A mark on a bracket or a punctuation mark is left out: since Unicode 8.0 one after a
// bracket takes the bracket's direction, which ICU does and FriBidi 1.0.8 does not, and the two
// differ on one after punctuation between brackets too.)
TEST(OrderLine, ShowsRandomLinesAsIcuDoes) {
  const std::u32string kPieces =
      U"ab\u05d0\u05d1\u0627\u062812\u0661\u0662 .,!-+()[]{}\u0301\u05b8";
  const std::u32string_view kLetters = U"ab\u05d0\u05d1\u0627\u0628";
  const std::u32string_view kMarks = U"\u0301\u05b8";
  std::mt19937 random(20270104);
  for (int n = 0; n < 20000; ++n) {
    std::u32string line;
    const std::size_t length = 1 + random() % 12;
    while (line.size() < length) {
      const char32_t c = kPieces[random() % kPieces.size()];
      const bool on_letter = !line.empty() && kLetters.find(line.back()) != kLetters.npos;
      if (on_letter || kMarks.find(c) == kMarks.npos) line += c;
    }
    for (const bool right_to_left : {false, true}) {
      EXPECT_EQ(Shown(OrderLine(line, right_to_left)), ShownByIcu(line, right_to_left))
          << "line " << n << (right_to_left ? ", right to left" : ", left to right") << ":" << [&] {
               std::string hex;
               for (char32_t c : line) hex += " " + std::to_string(static_cast<unsigned>(c));
               return hex;
             }();
    }
  }
}

}  // namespace
}  // namespace otpad::sheet

// SPDX-License-Identifier: MIT
#include "sheet/line_breaks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace otpad::sheet {
namespace {

TEST(BreakLines, FillsEachLineGreedily) {
  struct Case {
    std::vector<double> words;  // widths; every blank is 1 wide
    double width;
    std::vector<std::size_t> starts;
  };
  const std::vector<Case> cases = {
      {{}, 10, {0}},
      {{4}, 10, {0}},
      {{4, 5}, 10, {0}},     // 4 + 1 + 5: exactly the width
      {{4, 6}, 10, {0, 1}},  // 11 does not fit
      {{3, 3, 3, 3}, 7, {0, 2}},
      {{12}, 10, {0}},  // a word wider than the line stands alone
      {{2, 12, 2}, 10, {0, 1, 2}},
      {{2, 2, 12}, 10, {0, 2}},
      {{9, 1, 1}, 10, {0, 1}},  // a line does not end in a blank: 9 + 1 + 1 is 11
  };
  for (const Case& c : cases) {
    std::vector<Word> words;
    for (const double width : c.words) words.push_back({width, 1});
    EXPECT_EQ(BreakLines(words, c.width), c.starts) << c.words.size() << " words in " << c.width;
  }
}

// The blank after the last word of a line is not counted, whatever its width.
TEST(BreakLines, CountsOnlyTheBlanksBetweenTheWordsOfALine) {
  const std::vector<Word> words = {{4, 1}, {5, 100}, {3, 1}};
  EXPECT_EQ(BreakLines(words, 10), (std::vector<std::size_t>{0, 2}));
  const std::vector<Word> wide_blank = {{4, 3}, {5, 1}};
  EXPECT_EQ(BreakLines(wide_blank, 10), (std::vector<std::size_t>{0, 1}));
}

}  // namespace
}  // namespace otpad::sheet

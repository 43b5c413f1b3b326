// SPDX-License-Identifier: MIT
#include "sheet/pad_reader.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace otpad::sheet {
namespace {

// Pad text as otpad prints it: a space after each group, a line feed after every tenth instead,
// and one more line feed at the end.
std::string OtpadText(std::size_t groups) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string text;
  for (std::size_t g = 0; g < groups; ++g) {
    // The step of 7 shares no factor with 36, so the first symbol differs between any 36 groups in
    // a row and a swapped or lost group changes the result. Group 0 is ALW7I and group 1 is HS3EP.
    for (std::size_t s = 0; s < kGroupSymbols; ++s) text += kAlphabet[(g * 7 + s * 11) % 36];
    // g counts from 0, so the tenth group has g = 9. A multiple of ten groups therefore ends in
    // two line feeds, any other number in a space and one line feed.
    text += (g % 10 == 9) ? '\n' : ' ';
  }
  return text + "\n";
}

TEST(ReadPad, ReadsWhatOtpadPrintsWithEveryGroupInOrder) {
  // 9, 10 and 11 lie on either side of the first line's end: one group short of a full line, a
  // full line with an empty one after it, and a second line just begun.
  for (const std::size_t groups : {1, 9, 10, 11, 1000}) {
    const std::string text = OtpadText(groups);
    const PadRead read = ReadPad(text);
    ASSERT_EQ(read.error, "") << groups << " groups";
    std::string expected;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // The expected symbols come from the text itself with its separators dropped, so order and
      // content are checked without relying on the reader.
      if (text[i] != ' ' && text[i] != '\n') expected += text[i];
    }
    EXPECT_EQ(read.symbols, expected) << groups << " groups";
    EXPECT_EQ(read.symbols.size(), groups * kGroupSymbols);
  }
}

TEST(ReadPad, TakesAnySpacingOfSpacesAndLineFeeds) {
  // Separators also come before the first group, and none follows the last, which the end of the
  // input must close.
  const PadRead read = ReadPad("\n\n  AB0Z9    0000O\n\n\nIIIII");
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.symbols, "AB0Z90000OIIIII");
}

// One refused input with the position and message it must give. Lines and columns count from 1. A
// bad character is placed at itself, a group of the wrong length at its first symbol.
struct Refusal {
  std::string_view name;
  // An owning string with its own length, so that an input can hold a NUL byte.
  std::string input;
  std::size_t line;
  std::size_t column;
  std::string_view error;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class ReadPadRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(ReadPadRefuses, NamingTheLineAndColumn) {
  const Refusal& refusal = GetParam();
  const PadRead read = ReadPad(refusal.input);
  EXPECT_EQ(read.error, refusal.error);
  EXPECT_EQ(read.line, refusal.line);
  EXPECT_EQ(read.column, refusal.column);
  EXPECT_EQ(read.symbols, "") << "nothing of a refused pad is kept";
}

const std::string kTooMany = [] {
  // The loop runs to kMaxGroups inclusive, which makes exactly one group too many.
  std::string text;
  for (std::size_t g = 0; g <= kMaxGroups; ++g) text += "AAAAA ";
  return text;
}();

// The case names become part of the test names, so each must be unique and free of spaces. The NUL
// input passes its length because a plain literal would stop at the NUL, and the literals after
// \xA9 are split because B to E would be read as more hex digits. In the last case each group
// takes six columns with its space, so the first group over the limit starts at kMaxGroups * 6 +
// 1.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ReadPadRefuses,
    ::testing::Values(
        Refusal{"empty", "", 1, 1, "no groups at all: the input holds no pad"},
        Refusal{"only_spacing", "  \n \n", 3, 1, "no groups at all: the input holds no pad"},
        Refusal{"lower_case", "ABCDE FGhIJ\n", 1, 9,
                "'h' is not one of the pad's symbols A-Z and 0-9 (a pad is in capitals)"},
        Refusal{"second_line", "ABCDE\nFGH-J\n", 2, 4,
                "'-' is not one of the pad's symbols A-Z and 0-9"},
        Refusal{"tab", "ABCDE\tFGHIJ", 1, 6, "a tab is not one of the pad's symbols A-Z and 0-9"},
        Refusal{"crlf", "ABCDE FGHIJ\r\n", 1, 12,
                "a carriage return is not one of the pad's symbols A-Z and 0-9 (a pad has Unix "
                "line ends)"},
        Refusal{"nul", std::string("ABCDE\0", 6), 1, 6,
                "U+0000 is not one of the pad's symbols A-Z and 0-9"},
        Refusal{"non_ascii_counts_as_one_column",
                "\xC3\xA9"
                "BCDE \xE2\x80\xAE",
                1, 1, "U+00E9 is not one of the pad's symbols A-Z and 0-9"},
        Refusal{"column_after_non_ascii", "ABCDE\n \xC3\xA9", 2, 2,
                "U+00E9 is not one of the pad's symbols A-Z and 0-9"},
        Refusal{"not_utf8", "ABCDE \xFF", 1, 7,
                "the byte 0xFF, which is not UTF-8, is not one of the pad's symbols A-Z and 0-9"},
        Refusal{"short_group", "ABCDE FGHI KLMNO", 1, 7, "the group 'FGHI' has 4 symbols, not 5"},
        Refusal{"one_symbol_at_end", "ABCDE\nF", 2, 1, "the group 'F' has 1 symbol, not 5"},
        Refusal{"long_group", "ABCDE FGHIJK", 1, 7, "the group 'FGHIJK' has 6 symbols, not 5"},
        Refusal{"very_long_group_is_shown_in_part", "ABCDE " + std::string(1000, 'Q'), 1, 7,
                "the group 'QQQQQQQQQQQQ...' has 1000 symbols, not 5"},
        Refusal{"too_many_groups", kTooMany, 1, kMaxGroups * 6 + 1,
                "more than 100000 groups: a sheet takes at most that many (1000 pages a copy); "
                "split the pad"}),
    [](const ::testing::TestParamInfo<Refusal>& param) { return std::string(param.param.name); });

TEST(ReadPad, TakesExactlyTheLargestPad) {
  std::string text;
  // One group fewer than kTooMany, so the two pin the limit from both sides. The space after the
  // last group must not count as the start of another.
  for (std::size_t g = 0; g < kMaxGroups; ++g) text += "AAAAA ";
  const PadRead read = ReadPad(text);
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.symbols.size(), kMaxGroups * kGroupSymbols);
}

}  // namespace
}  // namespace otpad::sheet

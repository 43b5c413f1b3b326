// SPDX-License-Identifier: MIT
#include "sheet/sheet_pad.h"

#include <gtest/gtest.h>

#include <cstddef>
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
    for (std::size_t s = 0; s < kGroupSymbols; ++s) text += kAlphabet[(g * 7 + s * 11) % 36];
    text += (g % 10 == 9) ? '\n' : ' ';
  }
  return text + "\n";
}

TEST(ReadPad, ReadsWhatOtpadPrintsWithEveryGroupInOrder) {
  for (const std::size_t groups : {1, 9, 10, 11, 1000}) {
    const std::string text = OtpadText(groups);
    const PadRead read = ReadPad(text);
    ASSERT_EQ(read.error, "") << groups << " groups";
    std::string expected;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != ' ' && text[i] != '\n') expected += text[i];
    }
    EXPECT_EQ(read.symbols, expected) << groups << " groups";
    EXPECT_EQ(read.symbols.size(), groups * kGroupSymbols);
  }
}

// The rest of the reading is the pad reader's, tested with its loose rule in
// tests/pad_definitions/pad_reader_test.cpp; here is the sheet's limit.
TEST(ReadPad, RefusesMoreGroupsThanASheetTakes) {
  std::string text;
  for (std::size_t g = 0; g <= kMaxGroups; ++g) text += "AAAAA ";
  const PadRead read = ReadPad(text);
  EXPECT_EQ(read.error,
            "more than 100000 groups: a sheet takes at most that many (1000 pages a copy); "
            "split the pad");
  EXPECT_EQ(read.line, 1u);
  EXPECT_EQ(read.column, kMaxGroups * 6 + 1);
  EXPECT_EQ(read.symbols, "") << "nothing of a refused pad is kept";
}

TEST(ReadPad, TakesExactlyTheLargestPad) {
  std::string text;
  for (std::size_t g = 0; g < kMaxGroups; ++g) text += "AAAAA ";
  const PadRead read = ReadPad(text);
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.symbols.size(), kMaxGroups * kGroupSymbols);
}

}  // namespace
}  // namespace otpad::sheet

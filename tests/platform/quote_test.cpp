// SPDX-License-Identifier: MIT
#include "platform/quote.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace otpad {
namespace {

// Checks that Quote turns a byte string into a double-quoted, escaped form, one table row per
// input. Each row carries a label, the raw input and the exact expected output, and the
// parameterized test at the end of the path compares the two for equality. Rows run from plain
// ASCII through control characters and valid UTF-8 to malformed sequences, so a change to any
// escape form shows up under the label of its row.
struct QuoteCase {
  // Becomes the test name suffix, so it must be unique in the table and hold only letters, digits
  // and underscores.
  const char* name;
  std::string text;
  std::string quoted;
};

// GoogleTest finds this by argument-dependent lookup; without it, a failure would dump the bytes
// of the struct.
void PrintTo(const QuoteCase& row, std::ostream* out) { *out << row.name; }

class QuoteTest : public testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteTest, QuotesAsTheMessagesShowIt) {
  EXPECT_EQ(Quote(GetParam().text), GetParam().quoted);
}

// A string literal with embedded NUL bytes kept.
template <std::size_t N>
std::string Raw(const char (&literal)[N]) {
  // N counts the terminating NUL, so "a\0b" has N = 4 and yields 3 bytes.
  return std::string(literal, N - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteTest,
    testing::Values(
        QuoteCase{"Empty", "", R"("")"}, QuoteCase{"Digits", "08", R"("08")"},
        QuoteCase{"PrintableAscii", "abc XYZ ~!#$%&'()*+,-./:;<=>?@[]^_`{|}",
                  R"("abc XYZ ~!#$%&'()*+,-./:;<=>?@[]^_`{|}")"},
        QuoteCase{"DoubleQuote", "say \"hi\"", R"("say \"hi\"")"},
        QuoteCase{"Backslash", "a\\b", R"("a\\b")"},
        QuoteCase{"OnlyQuoteAndBackslash", "\"\\", R"("\"\\")"},
        QuoteCase{"NamedControls", "\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
        QuoteCase{"Nul", Raw("a\0b"), R"("a\x00b")"},
        QuoteCase{"OtherControlsBelowSpace", "\x01\x1b\x1f", R"("\x01\x1b\x1f")"},
        QuoteCase{"Del", "\x7f", R"("\x7f")"},
        QuoteCase{"LatinSmallEAcute", "caf\xc3\xa9", "\"caf\xc3\xa9\""},
        QuoteCase{"Cjk", "\xe6\x97\xa5\xe6\x9c\xac", "\"\xe6\x97\xa5\xe6\x9c\xac\""},
        QuoteCase{"Emoji", "\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
        QuoteCase{"CombiningMark", "a\xcc\x87", "\"a\xcc\x87\""},
        QuoteCase{"ReplacementCharacterIsPrintable", "\xef\xbf\xbd", "\"\xef\xbf\xbd\""},
        QuoteCase{"C1Control", "\xc2\x80\xc2\x9f", R"("\u0080\u009f")"},
        QuoteCase{"NoBreakSpace", "a\xc2\xa0z", R"("a\u00a0z")"},
        QuoteCase{"SoftHyphen", "\xc2\xad", R"("\u00ad")"},
        QuoteCase{"ZeroWidthSpace", "\xe2\x80\x8b", R"("\u200b")"},
        QuoteCase{"LineSeparator", "\xe2\x80\xa8", R"("\u2028")"},
        QuoteCase{"PrivateUse", "\xee\x80\x80", R"("\ue000")"},
        QuoteCase{"Noncharacter", "\xef\xbf\xbf", R"("\uffff")"},
        QuoteCase{"SupplementaryPrivateUse", "\xf3\xb0\x80\x80", R"("\U000f0000")"},
        QuoteCase{"LanguageTag", "\xf3\xa0\x80\x81", R"("\U000e0001")"},
        QuoteCase{"LastCodePoint", "\xf4\x8f\xbf\xbf", R"("\U0010ffff")"},
        QuoteCase{"InvalidBytes", "\xff\xfe\x80", R"("\xff\xfe\x80")"},
        QuoteCase{"OverlongSlash", "\xc0\xaf", R"("\xc0\xaf")"},
        QuoteCase{"Surrogate", "\xed\xa0\x80", R"("\xed\xa0\x80")"},
        QuoteCase{"AboveLastCodePoint", "\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},
        QuoteCase{"TruncatedThenAscii", "\xe2\x82z", R"("\xe2\x82z")"},
        QuoteCase{"TruncatedAtEnd", "ok\xf0\x9f\x98", R"("ok\xf0\x9f\x98")"},
        QuoteCase{"LeadBeforeValidCharacter", "\xc3\xc3\xa9", "\"\\xc3\xc3\xa9\""},
        QuoteCase{"InvalidByteThenQuote", "\xc3\"", R"("\xc3\"")"},
        QuoteCase{"Mixed", "\t\xc3\xa9\x01\xe2\x80\x8b\\", "\"\\t\xc3\xa9\\x01\\u200b\\\\\""}),
    [](const testing::TestParamInfo<QuoteCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace otpad

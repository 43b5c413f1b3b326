// SPDX-License-Identifier: MIT
#include "pad_definitions/pad_definitions.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/uversion.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unicode.h"
#include "platform/utf8.h"

namespace otpad {
namespace {

using Nums = std::vector<std::int64_t>;

// A symbol's value is its position in the table: 'A' is 0, 'Z' is 25, '0' is 26 and '9' is 35. The
// size is asserted first because the loop indexes the table up to the length of the expected
// string.
TEST(NumToCharMapTest, HoldsTheLettersThenTheDigits) {
  const std::string expected = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  ASSERT_EQ(NumToCharMap.size(), expected.size());
  for (std::size_t v = 0; v < expected.size(); ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(NumToCharMap[v], expected[v]);
  }
}

struct TextCase {
  // Doubles as the suffix of the generated test name, so it must be unique and hold only letters,
  // digits or underscores.
  const char* name;
  // A std::string rather than a C string, so that a row can carry a NUL byte in the middle.
  std::string text;
  Nums nums;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// TextCase. It makes a failing row print its name instead of raw, possibly malformed bytes.
void PrintTo(const TextCase& row, std::ostream* out) { *out << row.name; }

class TextToNumsTest : public testing::TestWithParam<TextCase> {};

TEST_P(TextToNumsTest, ReadsTheSymbolValues) {
  EXPECT_EQ(TextToNums(GetParam().text), GetParam().nums);
}

// Characters that do not read as a symbol are dropped, never reported. U+0131 and U+017F are kept
// because their simple upper-case forms are I (8) and S (18), while U+0130 and the Kelvin sign are
// already upper case and lie outside ASCII. Some literals are split in two because a hex escape
// swallows the hex digits after it: "\x9f" followed directly by e would be one escape.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, TextToNumsTest,
    testing::Values(
        TextCase{"HelloWorld", "Hello, World 42", {7, 4, 11, 11, 14, 22, 14, 17, 11, 3, 30, 28}},
        TextCase{
            "PadLines", "ABCDE FGHIJ\nKLMNO ", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        TextCase{"WholeAlphabetLowerAndUpper",
                 "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
                 [] {
                   // Gives 62 values: the lower-case letters as 0 to 25, then the upper-case
                   // letters and digits as 0 to 35.
                   Nums nums;
                   for (int v = 0; v < 26; ++v) nums.push_back(v);
                   for (int v = 0; v < 36; ++v) nums.push_back(v);
                   return nums;
                 }()},
        TextCase{"DotlessIAndLongS", "\xc4\xb1 \xc5\xbf", {8, 18}},
        TextCase{"SharpSHasNoSimpleUpperCase",
                 "stra\xc3\x9f"
                 "e",
                 {18, 19, 17, 0, 4}},
        TextCase{"EAcute", "\xc3\xa9", {}}, TextCase{"Tab", "\t", {}},
        TextCase{"Newline", "\n", {}}, TextCase{"CapitalIWithDotAbove", "\xc4\xb0", {}},
        TextCase{"KelvinSign", "\xe2\x84\xaa", {}},
        TextCase{"FullwidthCapitalA", "\xef\xbc\xa1", {}},
        TextCase{"ArabicIndicDigitOne", "\xd9\xa1", {}},
        TextCase{"NoBreakSpaceIsNotRemoved",
                 "A\xc2\xa0"
                 "B",
                 {0, 1}},
        TextCase{"CombiningDotAboveDropped", "a\xcc\x87", {0}}, TextCase{"Empty", "", {}},
        TextCase{"SpacesOnly", "     ", {}}, TextCase{"ByteFF", "\xff", {}},
        TextCase{"BrokenSequenceThenLetter",
                 "\xe2\x82"
                 "a",
                 {0}},
        TextCase{"InvalidBytesBetweenLetters",
                 "A\x80"
                 "B\xc0\xaf"
                 "C\xed\xa0\x80"
                 "D\xf4\x90\x80\x80"
                 "E",
                 {0, 1, 2, 3, 4}},
        TextCase{"SpaceRemovalJoinsBytes", "\xc4\x20\xb1", {8}},
        TextCase{"SeveralSpacesInsideOneSequence", "s\xc5   \xbfs", {18, 18, 18}},
        TextCase{"NulByteDropped", std::string("a\0b", 3), {0, 1}}),
    [](const testing::TestParamInfo<TextCase>& row) { return std::string(row.param.name); });

// A large pasted pad reads back in order, with nothing lost or added.
TEST(TextToNumsLargeTest, ReadsLongPadText) {
  std::string text;
  Nums expected;
  for (int chunk = 0; chunk < 20000; ++chunk) {
    for (int i = 0; i < 5; ++i) {
      // Steps through the symbols in a pattern that is easy to recompute: chunk 1 at i = 2 gives 7
      // + 22 = 29, which is the digit '3'.
      const int v = (chunk * 7 + i * 11) % 36;
      text.push_back(NumToCharMap[v]);
      expected.push_back(v);
    }
    // Ends each tenth chunk with a newline and the others with a space, so both separators must
    // vanish from the result.
    text.push_back(chunk % 10 == 9 ? '\n' : ' ');
  }
  EXPECT_EQ(TextToNums(text), expected);
}

// Every scalar value on its own reads as a symbol exactly when its simple upper-case form is one.
// An ICU of another Unicode version than the tables' maps other characters, so it is no reference.
TEST(TextToNumsLargeTest, EveryScalarValueAgreesWithIcuUpperCase) {
  UVersionInfo version;
  u_getUnicodeVersion(version);
  char icu[U_MAX_VERSION_STRING_LENGTH];
  u_versionToString(version, icu);
  if (icu != unicode::TablesUnicodeVersion()) {
    GTEST_SKIP() << "ICU has Unicode " << icu << ", the tables are for Unicode "
                 << unicode::TablesUnicodeVersion()
                 << ": they are compared only with an ICU of Unicode "
                 << unicode::TablesUnicodeVersion();
  }
  // Held as a string so that the position returned by find is the symbol's value.
  const std::string symbols(NumToCharMap.begin(), NumToCharMap.end());
  std::size_t failures = 0;
  std::string text;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates are not scalar values and have no well-formed UTF-8 encoding.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    text.clear();
    utf8::Append(text, c);
    Nums expected;
    // u_toupper maps one character to one character, so U+00DF does not turn into two S here.
    const UChar32 upper = u_toupper(static_cast<UChar32>(c));
    // The range check has to come before the cast: U+0141 narrowed to a char would be 0x41 and
    // pass for 'A'.
    if (upper < 0x80 && symbols.find(static_cast<char>(upper)) != std::string::npos) {
      expected.push_back(static_cast<std::int64_t>(symbols.find(static_cast<char>(upper))));
    }
    const Nums actual = TextToNums(text);
    // The counter rises only on a mismatch, and only the first ten are printed, so a broken table
    // does not flood the log while the final count stays complete.
    if (actual != expected && ++failures <= 10) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(c) << std::dec << " read as "
                    << testing::PrintToString(actual) << ", expected "
                    << testing::PrintToString(expected);
    }
  }
  EXPECT_EQ(failures, 0u);
}

// TextToNums reads ASCII bytes by a table of its own; every text must read as the character by
// character reading does. Texts mix ASCII, spaces (which join the bytes around them), broken and
// well-formed multi-byte sequences and the two letters outside ASCII that read as symbols.
TEST(TextToNumsLargeTest, AgreesWithTheCharacterByCharacterReading) {
  // The slow reference reading: it strips spaces first, then decodes, upper-cases and looks up one
  // character at a time. Stripping has to come first, or "\xc4", a space and "\xb1" would be two
  // broken bytes instead of U+0131.
  const auto by_characters = [](std::string_view text) {
    std::string unspaced;
    for (const char byte : text) {
      if (byte != ' ') unspaced.push_back(byte);
    }
    Nums nums;
    const std::string symbols(NumToCharMap.begin(), NumToCharMap.end());
    // Ends only because DecodeFirst reports a length of at least one, for broken input too.
    for (std::string_view rest = unspaced; !rest.empty();) {
      const utf8::Char c = utf8::DecodeFirst(rest);
      rest.remove_prefix(c.length);
      // A broken sequence becomes U+FFFD, which the ASCII check below then drops.
      const char32_t upper = c.valid ? unicode::SimpleUpper(c.code_point) : 0xFFFD;
      if (upper < 0x80 && symbols.find(static_cast<char>(upper)) != std::string::npos) {
        nums.push_back(static_cast<std::int64_t>(symbols.find(static_cast<char>(upper))));
      }
    }
    return nums;
  };
  // Lead and continuation bytes are also listed alone, so that random neighbours can join into a
  // whole character, directly or across spaces.
  const std::string_view pieces[] = {"a",
                                     "Z",
                                     "q",
                                     "7",
                                     " ",
                                     "  ",
                                     "\n",
                                     "\t",
                                     ",",
                                     "\x7f",
                                     "\xc4",
                                     "\xb1",
                                     "\xc4\xb1",
                                     "\xc5\xbf",
                                     "\xc3\xa9",
                                     "\xe2\x82",
                                     "\xe2\x82\xac",
                                     "\xf0\x9f\x98\x80",
                                     "\xff",
                                     "\x80",
                                     "\xef\xbd\x81"};
  // A fixed seed gives the same texts on each run, so a failure can be repeated. The unsigned
  // state wraps modulo 2^32 by definition.
  std::uint32_t state = 12345;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    // Lengths run from 0 to 23 pieces, so the empty text is covered as well.
    const int length = round % 24;
    for (int i = 0; i < length; ++i) {
      state = state * 1664525 + 1013904223;
      // Picks by the high bits, since the low bits of a generator with a power-of-two modulus
      // repeat after short periods.
      text += pieces[(state >> 16) % std::size(pieces)];
    }
    const Nums expected = by_characters(text);
    ASSERT_EQ(TextToNums(text), expected) << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace otpad

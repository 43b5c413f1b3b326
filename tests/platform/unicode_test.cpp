// SPDX-License-Identifier: MIT
#include "platform/unicode.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/uversion.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace otpad::unicode {
namespace {

// Checks the character predicates and the upper-case mapping in two ways: against ICU over every
// value from 0 to 0x10FFFF, and against small hand-written tables of named cases. Each walk
// against ICU first asks whether both sides hold the same Unicode version and skips if they do
// not. It then gathers the disagreements in a local collector and asserts once at the end. The
// tests with fixed expectations do not use ICU, so they run whatever version it has.
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr std::size_t kShownMismatches = 10;

// U_GET_GC_MASK turns the general category into a single bit, so one AND tests for letters, marks,
// numbers, punctuation and symbols together. U+0020 is a space separator, outside the mask, and is
// let in by itself; U+00A0 has the same category and stays unprintable.
bool IcuIsPrint(char32_t c) {
  constexpr std::uint32_t kPrintable =
      U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK | U_GC_P_MASK | U_GC_S_MASK;
  return c == 0x20 || (U_GET_GC_MASK(static_cast<UChar32>(c)) & kPrintable) != 0;
}

// Why the tables cannot be compared with this ICU, or "" if they can: an ICU of another Unicode
// version has other properties, which are no fault of the tables.
std::string UnicodeVersionMismatch() {
  UVersionInfo version;
  u_getUnicodeVersion(version);
  char icu[U_MAX_VERSION_STRING_LENGTH];
  u_versionToString(version, icu);
  if (icu == TablesUnicodeVersion()) return "";
  return "ICU has Unicode " + std::string(icu) + ", the tables are for Unicode " +
         std::string(TablesUnicodeVersion()) + ": they are compared only with an ICU of Unicode " +
         std::string(TablesUnicodeVersion());
}

std::string Hex(char32_t c) {
  std::ostringstream out;
  // The cast makes the stream print a number, as C++20 deletes the insertion of a char32_t into a
  // narrow stream. There is no padding: a tab gives "U+9".
  out << "U+" << std::hex << std::uppercase << static_cast<std::uint32_t>(c);
  return out.str();
}

// One assertion for the whole walk, listing the first few code points that disagree.
class Mismatches {
 public:
  // Every call is counted, but only the first ten keep their text. A table that is wrong
  // throughout would otherwise print up to 1,114,112 lines.
  void Add(char32_t c, const std::string& detail) {
    if (shown_.size() < kShownMismatches) shown_.push_back(Hex(c) + ": " + detail);
    ++count_;
  }
  std::string Report() const {
    std::string text = std::to_string(count_) + " mismatches";
    for (const std::string& line : shown_) text += "\n  " + line;
    return text;
  }
  std::size_t count() const { return count_; }

 private:
  std::vector<std::string> shown_;
  std::size_t count_ = 0;
};

TEST(UnicodeTest, IsPrintAgreesWithIcuForEveryCodePoint) {
  if (const std::string mismatch = UnicodeVersionMismatch(); !mismatch.empty()) {
    // GTEST_SKIP returns from the function it stands in, so it has to be in the test body. That is
    // why the helper hands back a reason instead of skipping by itself.
    GTEST_SKIP() << mismatch;
  }
  Mismatches mismatches;
  // The walk includes the surrogates U+D800 to U+DFFF, which ICU puts in a category of their own
  // outside the mask, so they are expected to be unprintable.
  for (char32_t c = 0; c <= kLastCodePoint; ++c) {
    const bool expected = IcuIsPrint(c);
    if (IsPrint(c) != expected)
      mismatches.Add(c, expected ? "ICU: printable" : "ICU: not printable");
  }
  EXPECT_EQ(mismatches.count(), 0u) << mismatches.Report();
}

TEST(UnicodeTest, SimpleUpperAgreesWithIcuForEveryCodePoint) {
  if (const std::string mismatch = UnicodeVersionMismatch(); !mismatch.empty()) {
    GTEST_SKIP() << mismatch;
  }
  Mismatches mismatches;
  for (char32_t c = 0; c <= kLastCodePoint; ++c) {
    // u_toupper is the simple one-to-one mapping and returns its argument where there is none, so
    // SimpleUpper has to do the same.
    const auto expected = static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
    const char32_t actual = SimpleUpper(c);
    if (actual != expected) mismatches.Add(c, "got " + Hex(actual) + ", ICU " + Hex(expected));
  }
  EXPECT_EQ(mismatches.count(), 0u) << mismatches.Report();
}

// The tables of one general category each, against ICU's category of every code point.
TEST(UnicodeTest, CategoryTablesAgreeWithIcuForEveryCodePoint) {
  if (const std::string mismatch = UnicodeVersionMismatch(); !mismatch.empty()) {
    GTEST_SKIP() << mismatch;
  }
  struct Table {
    const char* name;
    bool (*has)(char32_t);
    std::uint32_t categories;  // a mask of ICU's general categories
  };
  static constexpr Table kTables[] = {
      {"IsFormat (Cf)", IsFormat, U_GC_CF_MASK},
      {"IsSpaceSeparator (Zs)", IsSpaceSeparator, U_GC_ZS_MASK},
      {"IsMark (Mn, Mc, Me)", IsMark, U_GC_M_MASK},
  };
  for (const Table& table : kTables) {
    SCOPED_TRACE(table.name);
    Mismatches mismatches;
    for (char32_t c = 0; c <= kLastCodePoint; ++c) {
      const bool expected = (U_GET_GC_MASK(static_cast<UChar32>(c)) & table.categories) != 0;
      if (table.has(c) != expected) mismatches.Add(c, expected ? "ICU: in it" : "ICU: not in it");
    }
    EXPECT_EQ(mismatches.count(), 0u) << mismatches.Report();
  }
}

TEST(UnicodeTest, CodePointsAboveTheRangeHaveNoProperties) {
  for (const char32_t c :
       {char32_t{0x110000}, char32_t{0x110061}, char32_t{0x7FFFFFFF}, char32_t{0xFFFFFFFF}}) {
    SCOPED_TRACE(Hex(c));
    EXPECT_FALSE(IsPrint(c));
    EXPECT_FALSE(IsFormat(c));
    EXPECT_FALSE(IsSpaceSeparator(c));
    EXPECT_FALSE(IsMark(c));
    EXPECT_EQ(SimpleUpper(c), c);
  }
}

// The invisible characters that a title refuses, and the blanks that make it empty, by name.
TEST(UnicodeTest, KnownFormatCharactersAndSpaces) {
  struct Case {
    const char* name;
    char32_t code_point;
    bool format;
    bool space;
  };
  // Several cases sit on either side of a category change: U+200A is a space and U+200B a format
  // character, U+202E is a format character and U+202F a space. No row can have both flags set,
  // since the two categories exclude each other.
  static constexpr Case kCases[] = {
      {"space", 0x20, false, true},
      {"a", 'a', false, false},
      {"tab", 0x09, false, false},
      {"no-break space", 0xA0, false, true},
      {"soft hyphen", 0xAD, true, false},
      {"arabic letter mark", 0x61C, true, false},
      {"ogham space mark", 0x1680, false, true},
      {"en quad", 0x2000, false, true},
      {"hair space", 0x200A, false, true},
      {"zero width space", 0x200B, true, false},
      {"left-to-right mark", 0x200E, true, false},
      {"right-to-left mark", 0x200F, true, false},
      {"line separator (Zl)", 0x2028, false, false},
      {"paragraph separator (Zp)", 0x2029, false, false},
      {"right-to-left override", 0x202E, true, false},
      {"narrow no-break space", 0x202F, false, true},
      {"left-to-right isolate", 0x2066, true, false},
      {"pop directional isolate", 0x2069, true, false},
      {"ideographic space", 0x3000, false, true},
      {"zero width no-break space (BOM)", 0xFEFF, true, false},
      {"language tag", 0xE0001, true, false},
      {"cancel tag", 0xE007F, true, false},
      {"variation selector 17 (a mark)", 0xE0100, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsFormat(c.code_point), c.format);
    EXPECT_EQ(IsSpaceSeparator(c.code_point), c.space);
  }
}

// Named cases that the reading of keys and the quoting rely on, so that a failure says which.
TEST(UnicodeTest, KnownCharacters) {
  struct Case {
    const char* name;
    char32_t code_point;
    bool print;
    // Equal to code_point where the character has no simple upper case.
    char32_t upper;
  };
  // The mapped rows have different distances: U+FF41 goes down by 0x20, U+10428 by 0x28 and
  // U+1E922 by 0x22, while U+0131 and U+017F land in ASCII.
  static constexpr Case kCases[] = {
      {"space", 0x20, true, 0x20},
      {"tab", 0x09, false, 0x09},
      {"DEL", 0x7F, false, 0x7F},
      {"a", 'a', true, 'A'},
      {"tilde", '~', true, '~'},
      {"no-break space", 0xA0, false, 0xA0},
      {"soft hyphen (format)", 0xAD, false, 0xAD},
      {"sharp s has no simple upper case", 0xDF, true, 0xDF},
      {"dotless i", 0x131, true, 'I'},
      {"long s", 0x17F, true, 'S'},
      {"dz digraph, title case", 0x1C5, true, 0x1C4},
      {"combining dot above", 0x307, true, 0x307},
      {"zero width space", 0x200B, false, 0x200B},
      {"line separator", 0x2028, false, 0x2028},
      {"kelvin sign", 0x212A, true, 0x212A},
      {"private use", 0xE000, false, 0xE000},
      {"replacement character", 0xFFFD, true, 0xFFFD},
      {"fullwidth a", 0xFF41, true, 0xFF21},
      {"noncharacter", 0xFFFF, false, 0xFFFF},
      {"deseret small long i", 0x10428, true, 0x10400},
      {"adlam small alif", 0x1E922, true, 0x1E900},
      {"language tag", 0xE0001, false, 0xE0001},
      {"last code point", 0x10FFFF, false, 0x10FFFF},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsPrint(c.code_point), c.print);
    EXPECT_EQ(SimpleUpper(c.code_point), c.upper);
  }
}

}  // namespace
}  // namespace otpad::unicode

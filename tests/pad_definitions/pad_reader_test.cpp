// SPDX-License-Identifier: MIT
#include "pad_definitions/pad_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace otpad {
namespace {

// The two readings the programs use: otpad-sheet's, and the tools'.
constexpr PadReading kLoose{.rule = PadRule::kLoose, .needs_a_group = true};
// needs_a_group is left at its default here, and the exact_nothing case relies on that: empty text
// read under kExact must give no fault. The case that wants a fault for missing groups sets the
// field itself.
constexpr PadReading kExact{.rule = PadRule::kExact};

// A symbol's index is the value the reader gives for it: 'A' is 0, 'Z' is 25, '0' is 26 and '9' is
// 35. Read uses it to turn values back into symbols, so changing the order would break the
// comparisons.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// What one complete reading left behind, in a form the tests can compare with literals. Read fills
// it, and both parameterized tests and the group limit test judge the reader by it alone.
struct Outcome {
  std::string symbols;  // the values read, as the symbols they stand for
  std::vector<std::uint8_t> places;
  std::optional<PadFault> fault;
  // Starts true because Read combines it with the result of each Feed call, so one refused piece
  // turns it false for good.
  bool fed_without_fault = true;
};

// Reads `text` in the pieces that start at `cuts`, feeding every piece.
Outcome Read(const PadReading& reading, std::string_view text, std::vector<std::size_t> cuts) {
  PadReader reader(reading);
  PadGroups groups;
  Outcome outcome;
  // The end of the text serves as the last cut, so an empty list feeds the whole text as one
  // piece. Cuts must rise and stay within the text: a cut below the one before it would make cut -
  // start wrap round to a huge length.
  cuts.push_back(text.size());
  std::size_t start = 0;
  for (const std::size_t cut : cuts) {
    // The &= operator does not short-circuit, so pieces after a refused one are fed too. The
    // refusal cases thereby check that later input does not replace the first fault.
    outcome.fed_without_fault &= reader.Feed(text.substr(start, cut - start), groups);
    start = cut;
  }
  // Finish must come after the last piece, because some faults show only at the end of the input.
  // "AAAAA" under the exact rule is five good symbols, and only the end reveals that the space
  // after them is missing.
  outcome.fault = reader.Finish();
  for (const std::uint8_t value : groups.values) {
    // A value outside the alphabet becomes '?', which no expected text contains, so it shows as a
    // mismatch instead of an index past the end of kAlphabet.
    outcome.symbols += value < kAlphabet.size() ? kAlphabet[value] : '?';
  }
  outcome.places = groups.places;
  return outcome;
}

// The same text cut every way that a test can afford: whole, byte by byte, and in two pieces at
// every place (at every 97th in a long text). Whole pieces take whole groups at once where they
// can; single bytes never do.
std::vector<std::vector<std::size_t>> CutsOf(std::string_view text) {
  // This holds one empty list of cuts, not zero lists: it is the reading of the whole text in one
  // piece.
  std::vector<std::vector<std::size_t>> all = {{}};
  std::vector<std::size_t> bytes;
  // Cuts start at 1 because a cut at 0 would only add an empty piece. A text of no bytes or one
  // byte gives an empty list here, which simply repeats the whole reading.
  for (std::size_t i = 1; i < text.size(); ++i) bytes.push_back(i);
  all.push_back(bytes);
  // A pad of 1000 groups is 6001 bytes, so it is cut at 1, 98, 195 and so on, 62 places in all. As
  // 97 is one more than a multiple of the six bytes a group and its separator take, successive
  // cuts move along by one position and reach every position within a group. The 1006-byte text of
  // the very long group stays below the limit and is cut everywhere.
  const std::size_t step = text.size() > 1100 ? 97 : 1;
  for (std::size_t i = 1; i < text.size(); i += step) all.push_back({i});
  return all;
}

// Labels a list from CutsOf for the failure trace. Two or more cuts can only be the byte by byte
// list; in a text of two bytes that list is {1}, so it reads as "cut at 1".
std::string CutsText(const std::vector<std::size_t>& cuts) {
  if (cuts.empty()) return "whole";
  if (cuts.size() > 1) return "byte by byte";
  return "cut at " + std::to_string(cuts[0]);
}

// Pad text as otpad prints it: a space after each group, a line feed after every tenth instead,
// and one more line feed at the end.
std::string OtpadText(std::size_t groups) {
  std::string text;
  for (std::size_t g = 0; g < groups; ++g) {
    // Group 0 takes the values 0, 11, 22, 33 and 8, which is "ALW7I"; group 1 starts 7 further on
    // with "HS3EP". The pattern repeats only after 36 groups, so a lost or swapped neighbour
    // changes the text. The 36 must stay equal to the size of kAlphabet.
    for (std::size_t s = 0; s < kGroupSymbols; ++s) text += kAlphabet[(g * 7 + s * 11) % 36];
    // With ten groups the last separator is already a line feed, so the text ends in two of them;
    // with eleven it ends in a space and a line feed.
    text += (g % 10 == 9) ? '\n' : ' ';
  }
  return text + "\n";
}

std::string Without(std::string text, std::string_view separators) {
  std::erase_if(text, [&](char c) { return separators.find(c) != std::string_view::npos; });
  return text;
}

// The exact rule's place is the group's position in its line, so twelve groups give 0 to 9 and
// then 0 and 1. This fits a single pad only: a second pad starts again at 0, which is why the case
// with two pads writes its places out.
std::vector<std::uint8_t> PlacesOf(std::size_t groups) {
  std::vector<std::uint8_t> places;
  for (std::size_t g = 0; g < groups; ++g) places.push_back(static_cast<std::uint8_t>(g % 10));
  return places;
}

// One full line of ten groups in 60 bytes. Its 50 symbols are the whole alphabet in order and then
// A to N again, so each value from 0 to 35 is read at least once.
const std::string kLine = "ABCDE FGHIJ KLMNO PQRST UVWXY Z0123 45678 9ABCD EFGHI JKLMN\n";
// Built from kLine during start-up, in the order of definition within this file, so it has to stay
// below kLine.
const std::string kLineSymbols = Without(kLine, " \n");
// Nine groups with their spaces fill columns 1 to 54. A tenth group appended to it takes columns
// 55 to 59, and whatever follows that group is reported at column 60.
const std::string kNine = "AAAAA BBBBB CCCCC DDDDD EEEEE FFFFF GGGGG HHHHH IIIII ";

struct Taken {
  // Also becomes part of the GoogleTest test name, so it has to be unique and hold only letters,
  // digits and underscores.
  std::string_view name;
  PadReading reading;
  std::string text;
  std::string symbols;
  std::vector<std::uint8_t> places;  // under the exact rule; none under the loose one
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside Taken.
// It keeps a failing case from being printed as raw bytes.
void PrintTo(const Taken& taken, std::ostream* out) { *out << taken.name; }

class PadReaderTakes : public ::testing::TestWithParam<Taken> {};

TEST_P(PadReaderTakes, EveryGroupInOrderHoweverTheTextIsCut) {
  const Taken& taken = GetParam();
  for (const std::vector<std::size_t>& cuts : CutsOf(taken.text)) {
    SCOPED_TRACE(CutsText(cuts));
    const Outcome outcome = Read(taken.reading, taken.text, cuts);
    // The fault is dereferenced only when the assertion fails, which is when there is one. ASSERT
    // then ends the test at the first bad cut.
    ASSERT_FALSE(outcome.fault) << PadFaultText(*outcome.fault);
    EXPECT_TRUE(outcome.fed_without_fault);
    EXPECT_EQ(outcome.symbols, taken.symbols);
    EXPECT_EQ(outcome.places, taken.places);
  }
}

// The expected symbols come from removing separators from the same text, so these cases check that
// the reader neither drops, adds nor reorders a group. The counts 9, 10 and 11 surround the line
// end after the tenth group. In the case with two pads, the line feed after the twelfth group ends
// a short line, and the next group is at place 0 again.
INSTANTIATE_TEST_SUITE_P(
    Texts, PadReaderTakes,
    ::testing::Values(
        Taken{"loose_what_otpad_prints_1", kLoose, OtpadText(1), Without(OtpadText(1), " \n"), {}},
        Taken{"loose_what_otpad_prints_9", kLoose, OtpadText(9), Without(OtpadText(9), " \n"), {}},
        Taken{
            "loose_what_otpad_prints_10", kLoose, OtpadText(10), Without(OtpadText(10), " \n"), {}},
        Taken{
            "loose_what_otpad_prints_11", kLoose, OtpadText(11), Without(OtpadText(11), " \n"), {}},
        Taken{"loose_what_otpad_prints_1000",
              kLoose,
              OtpadText(1000),
              Without(OtpadText(1000), " \n"),
              {}},
        Taken{"loose_any_spacing_of_spaces_and_line_feeds",
              kLoose,
              "\n\n  AB0Z9    0000O\n\n\nIIIII",
              "AB0Z90000OIIIII",
              {}},
        Taken{"exact_nothing", kExact, "", "", {}},
        Taken{"exact_a_pad_of_one_chunk", kExact, "ABCDE \n", "ABCDE", {0}},
        Taken{"exact_the_generators_text_without_otpads_last_line_feed",
              kExact,
              "ABCDE FGHIJ ",
              "ABCDEFGHIJ",
              {0, 1}},
        Taken{"exact_every_symbol_with_its_value_and_the_empty_line_after_a_full_one", kExact,
              kLine + "\n", kLineSymbols, PlacesOf(10)},
        Taken{"exact_two_pads_of_twelve_chunks",
              kExact,
              kLine + "ABCDE FGHIJ \n" + kLine + "ABCDE FGHIJ \n",
              kLineSymbols + "ABCDEFGHIJ" + kLineSymbols + "ABCDEFGHIJ",
              {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}},
        Taken{"exact_what_otpad_prints_1000", kExact, OtpadText(1000),
              Without(OtpadText(1000), " \n"), PlacesOf(1000)}),
    [](const ::testing::TestParamInfo<Taken>& param) { return std::string(param.param.name); });

struct Refusal {
  std::string_view name;
  PadReading reading;
  std::string text;
  std::uint64_t line;
  // Counted from 1. A bad symbol is reported where it stands, as the 'h' of "ABCDE FGhIJ" at 9. A
  // group of the wrong length is reported where it starts, so "ABCDE FGHI KLMNO" gives 7 although
  // the gap is at 11.
  std::uint64_t column;
  // The reason alone; the position in front of it is added by PadFaultText.
  std::string_view what;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class PadReaderRefuses : public ::testing::TestWithParam<Refusal> {};

// The fault must not depend on how the input was divided. A character of several bytes may be
// split between pieces, and the reader must still name U+00E9 rather than its first byte.
TEST_P(PadReaderRefuses, NamingTheLineAndColumnHoweverTheTextIsCut) {
  const Refusal& refusal = GetParam();
  for (const std::vector<std::size_t>& cuts : CutsOf(refusal.text)) {
    SCOPED_TRACE(CutsText(cuts));
    const Outcome outcome = Read(refusal.reading, refusal.text, cuts);
    // ASSERT, because the lines below dereference the fault.
    ASSERT_TRUE(outcome.fault);
    EXPECT_EQ(outcome.fault->what, refusal.what);
    EXPECT_EQ(outcome.fault->line, refusal.line);
    EXPECT_EQ(outcome.fault->column, refusal.column);
    EXPECT_FALSE(outcome.fault->too_many_groups);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PadReaderRefuses,
    ::testing::Values(
        Refusal{"loose_empty", kLoose, "", 1, 1, "no groups at all: the input holds no pad"},
        Refusal{"loose_only_spacing", kLoose, "  \n \n", 3, 1,
                "no groups at all: the input holds no pad"},
        Refusal{
            "loose_lower_case", kLoose, "ABCDE FGhIJ\n", 1, 9,
            "a small letter is not one of the pad's symbols A-Z and 0-9 (a pad is in capitals)"},
        Refusal{"loose_second_line", kLoose, "ABCDE\nFGH-J\n", 2, 4,
                "'-' is not one of the pad's symbols A-Z and 0-9"},
        Refusal{"loose_tab", kLoose, "ABCDE\tFGHIJ", 1, 6,
                "a tab is not one of the pad's symbols A-Z and 0-9"},
        Refusal{"loose_crlf", kLoose, "ABCDE FGHIJ\r\n", 1, 12,
                "a carriage return is not one of the pad's symbols A-Z and 0-9 (a pad has Unix "
                "line ends)"},
        Refusal{"loose_nul", kLoose, std::string("ABCDE\0", 6), 1, 6,
                "U+0000 is not one of the pad's symbols A-Z and 0-9"},
        Refusal{"loose_non_ascii_counts_as_one_column", kLoose,
                "\xC3\xA9"
                "BCDE \xE2\x80\xAE",
                1, 1, "U+00E9 is not one of the pad's symbols A-Z and 0-9"},
        Refusal{"loose_column_after_non_ascii", kLoose, "ABCDE\n \xC3\xA9", 2, 2,
                "U+00E9 is not one of the pad's symbols A-Z and 0-9"},
        Refusal{"loose_four_bytes_of_utf8", kLoose, "ABCDE \xF0\x9F\x98\x80", 1, 7,
                "U+01F600 is not one of the pad's symbols A-Z and 0-9"},
        Refusal{"loose_not_utf8", kLoose, "ABCDE \xFF", 1, 7,
                "the byte 0xFF, which is not UTF-8, is not one of the pad's symbols A-Z and 0-9"},
        Refusal{"loose_utf8_cut_short_by_the_end", kLoose, "ABCDE \xE2\x80", 1, 7,
                "the byte 0xE2, which is not UTF-8, is not one of the pad's symbols A-Z and 0-9"},
        Refusal{"loose_short_group", kLoose, "ABCDE FGHI KLMNO", 1, 7,
                "this group has 4 symbols, not 5"},
        Refusal{"loose_one_symbol_at_end", kLoose, "ABCDE\nF", 2, 1,
                "this group has 1 symbol, not 5"},
        Refusal{"loose_line_feed_inside_a_group", kLoose, "AB\nCDE", 1, 1,
                "this group has 2 symbols, not 5"},
        Refusal{"loose_long_group", kLoose, "ABCDE FGHIJK", 1, 7,
                "this group has 6 symbols, not 5"},
        Refusal{"loose_very_long_group_is_one_line", kLoose, "ABCDE " + std::string(1000, 'Q'), 1,
                7, "this group has 1000 symbols, not 5"},
        Refusal{"exact_short_group", kExact, "AAAA BBBBB ", 1, 1,
                "this group has 4 symbols, not 5"},
        Refusal{"exact_long_group", kExact, "AAAAAA ", 1, 1, "this group has 6 symbols, not 5"},
        Refusal{"exact_line_feed_inside_a_group", kExact, "AB\nCDE ", 1, 1,
                "this group has 2 symbols, not 5"},
        Refusal{
            "exact_lower_case", kExact, "aAAAA ", 1, 1,
            "a small letter is not one of the pad's symbols A-Z and 0-9 (a pad is in capitals)"},
        Refusal{"exact_second_space", kExact, "AAAAA  BBBBB ", 1, 7,
                "a second space; groups are separated by one"},
        Refusal{"exact_space_at_the_start_of_a_line", kExact, " AAAAA ", 1, 1,
                "a space at the start of a line"},
        Refusal{"exact_line_feed_for_a_space", kExact, "AAAAA\n", 1, 6,
                "expected a space after the group, found a line feed"},
        Refusal{"exact_tab_for_a_space", kExact, "AAAAA\tBBBBB ", 1, 6,
                "a tab is not one of the pad's symbols A-Z and 0-9"},
        Refusal{"exact_space_after_the_tenth", kExact, kNine + "JJJJJ ", 1, 60,
                "expected a line feed after the tenth group of the line, found a space"},
        Refusal{"exact_eleven_groups_on_a_line", kExact, kNine + "JJJJJ KKKKK\n", 1, 60,
                "expected a line feed after the tenth group of the line, found a space"},
        Refusal{"exact_end_after_the_tenth", kExact, kNine + "JJJJJ", 1, 60,
                "expected a line feed after the tenth group of the line, found the end of the "
                "input"},
        Refusal{"exact_crlf", kExact, "AAAAA \r\n", 1, 7,
                "a carriage return is not one of the pad's symbols A-Z and 0-9 (a pad has Unix "
                "line ends)"},
        Refusal{"exact_third_line", kExact, "AAAAA \n\nBB-BB ", 3, 3,
                "'-' is not one of the pad's symbols A-Z and 0-9"},
        Refusal{"exact_ends_inside_a_group", kExact, "AAAAA \nBB", 2, 1,
                "this group has 2 symbols, not 5"},
        Refusal{"exact_ends_without_the_space_after_a_group", kExact, "AAAAA", 1, 6,
                "expected a space after the group, found the end of the input"},
        Refusal{"exact_utf8", kExact, "AAAAA \xC3\x89", 1, 7,
                "U+00C9 is not one of the pad's symbols A-Z and 0-9"},
        Refusal{"exact_no_group_where_one_is_needed",
                {.rule = PadRule::kExact, .needs_a_group = true},
                "\n\n",
                3,
                1,
                "no groups at all: the input holds no pad"}),
    [](const ::testing::TestParamInfo<Refusal>& param) { return std::string(param.param.name); });

TEST(PadReader, RefusesTheGroupAfterTheMost) {
  for (const PadRule rule : {PadRule::kLoose, PadRule::kExact}) {
    SCOPED_TRACE(rule == PadRule::kLoose ? "loose" : "exact");
    const PadReading reading{.rule = rule, .most_groups = 2};
    // Exactly as many groups as most_groups allows is still accepted; only one more is a fault.
    EXPECT_FALSE(Read(reading, "AAAAA BBBBB ", {}).fault);
    const Outcome outcome = Read(reading, "AAAAA BBBBB CCCCC ", {});
    ASSERT_TRUE(outcome.fault);
    // The position is the start of the group over the limit: two groups with their spaces take 12
    // columns, so the third begins at 13.
    EXPECT_EQ(PadFaultText(*outcome.fault), "line 1, column 13: more than 2 groups");
    EXPECT_TRUE(outcome.fault->too_many_groups);
  }
}

}  // namespace
}  // namespace otpad

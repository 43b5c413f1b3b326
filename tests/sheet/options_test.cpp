// SPDX-License-Identifier: MIT
#include "sheet/options.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace otpad::sheet {
namespace {

// Checks how a command line becomes options, an early action or one error message, and how a count
// of seconds becomes a date. Parse turns a list of strings into the argc and argv that main would
// get and hands them to ParseOptions; the tests then run tables of cases through it, looking at
// the action and then at the options or the exact error text. Describe labels a failed case with
// its arguments. Parse takes its list by value, because argv points into those strings and they
// must live, and be writable, until the call returns. CreationDate is called directly, without
// Parse.
ParsedOptions Parse(std::vector<std::string> args) {
  // The program's name takes place 0, as in main's argv. It goes in before any pointer is taken:
  // the insertion moves the strings, and a short string may keep its characters inside the object,
  // so earlier pointers would be left dangling.
  args.insert(args.begin(), "otpad-sheet");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  // The closing null that argv[argc] holds by the C and C++ standards. The count passed below
  // comes from args and so leaves it out: Parse({}) gives argc 1 and an argv of two entries.
  argv.push_back(nullptr);
  return ParseOptions(static_cast<int>(args.size()), argv.data());
}

// The brackets make empty and blank arguments visible: {"--title", " "} becomes "[--title] [ ] ".
std::string Describe(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += "[" + arg + "] ";
  return text;
}

// Parse({}) passes the program's name alone, so each value checked here is one the parser leaves
// when no option sets it.
TEST(ParseOptions, DefaultsToTwoCopiesOnA4WithNothingAdded) {
  const ParsedOptions parsed = Parse({});
  EXPECT_EQ(parsed.action, Action::kRun);
  EXPECT_EQ(parsed.options.copies, 2);
  EXPECT_EQ(parsed.options.paper, Paper::kA4);
  EXPECT_EQ(parsed.options.title, "");
  EXPECT_FALSE(parsed.options.extras.table || parsed.options.extras.dice);
  EXPECT_EQ(parsed.options.extras.forms, 0);
  // Two empty names stand for a pad that is not between two.
  EXPECT_TRUE(parsed.options.between[0].empty() && parsed.options.between[1].empty());
}

// Each case lists the whole outcome, not just the option it is about, so an option that also
// disturbed another one's value would fail here.
TEST(ParseOptions, ReadsEveryOptionInTheGnuForms) {
  struct Case {
    std::vector<std::string> args;
    int copies;
    Paper paper;
    std::string title;
    Extras extras;
  };
  // A long option may be cut short while it still fits one name: --cop, --ta, --wo and --fo do.
  // Given twice, the last value holds, so --copies 4 --copies 5 gives 5. --worksheet alone means
  // one form, but a number from --forms wins in either order: --forms=20 --worksheet stays 20, and
  // --worksheet --fo 3 gives 3. A bare -- at the end adds nothing.
  const std::vector<Case> cases = {
      {{"--copies", "3"}, 3, Paper::kA4, "", {}},
      {{"--copies=10"}, 10, Paper::kA4, "", {}},
      {{"--cop=1"}, 1, Paper::kA4, "", {}},
      {{"--paper", "letter"}, 2, Paper::kLetter, "", {}},
      {{"--paper=a4"}, 2, Paper::kA4, "", {}},
      {{"--title", "Alice to Bob"}, 2, Paper::kA4, "Alice to Bob", {}},
      {{"--title=Zo\xC3\xAB \xE2\x86\x92 Bob"}, 2, Paper::kA4, "Zo\xC3\xAB \xE2\x86\x92 Bob", {}},
      // Marks after the character they combine with, and one after a space.
      {{"--title", "Zoe\xCC\x88 a\xCC\x81\xCC\x81"},
       2,
       Paper::kA4,
       "Zoe\xCC\x88 a\xCC\x81\xCC\x81",
       {}},
      {{"--title", " \xCC\x81"}, 2, Paper::kA4, " \xCC\x81", {}},
      {{"--table", "--dice", "--worksheet"}, 2, Paper::kA4, "", {true, true, 1}},
      {{"--wo", "--ta"}, 2, Paper::kA4, "", {true, false, 1}},
      {{"--forms", "7"}, 2, Paper::kA4, "", {false, false, 7}},
      {{"--forms=20", "--worksheet"}, 2, Paper::kA4, "", {false, false, 20}},
      {{"--worksheet", "--fo", "3"}, 2, Paper::kA4, "", {false, false, 3}},
      {{"--copies", "4", "--copies", "5", "--"}, 5, Paper::kA4, "", {}},
  };
  for (const Case& c : cases) {
    const ParsedOptions parsed = Parse(c.args);
    SCOPED_TRACE(Describe(c.args));
    // A fatal check: with a rejected line the options mean nothing, so the test stops here,
    // printing the parser's message beside the arguments traced above.
    ASSERT_EQ(parsed.action, Action::kRun) << parsed.error;
    EXPECT_EQ(parsed.options.copies, c.copies);
    EXPECT_EQ(parsed.options.paper, c.paper);
    EXPECT_EQ(parsed.options.title, c.title);
    EXPECT_EQ(parsed.options.extras.table, c.extras.table);
    EXPECT_EQ(parsed.options.extras.dice, c.extras.dice);
    EXPECT_EQ(parsed.options.extras.forms, c.extras.forms);
  }
}

// --between takes the argument after it as its second name; both are checked as a title is.
TEST(ParseOptions, TakesTwoNamesForAPadBetweenTwo) {
  struct Case {
    std::vector<std::string> args;
    std::array<std::string, 2> names;
  };
  // With --between=Alice the first name is attached and the second is still the next argument,
  // after which --table is read as an option again. A second --between replaces both names, not
  // one of them. Blanks around a name are kept, as " Alice " shows.
  const std::vector<Case> cases = {
      {{"--between", "Alice", "Bob"}, {"Alice", "Bob"}},
      {{"--between=Alice", "Bob", "--table"}, {"Alice", "Bob"}},
      {{"--bet", "Zo\xC3\xAB", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "--copies", "2"},
       {"Zo\xC3\xAB", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"}},
      {{"--between", "Alice", "Bob", "--between", "Carol", "Dan"}, {"Carol", "Dan"}},
      {{"--between", " Alice ", "Bob and Carol"}, {" Alice ", "Bob and Carol"}},
  };
  for (const Case& c : cases) {
    const ParsedOptions parsed = Parse(c.args);
    SCOPED_TRACE(Describe(c.args));
    ASSERT_EQ(parsed.action, Action::kRun) << parsed.error;
    EXPECT_EQ(parsed.options.between, c.names);
    // Two copies hold whether the case says --copies 2 or leaves the default, as a pad between two
    // has one copy for each.
    EXPECT_EQ(parsed.options.copies, 2);
  }
}

TEST(ParseOptions, HelpAndVersionWinOverWhatFollows) {
  EXPECT_EQ(Parse({"--help"}).action, Action::kHelp);
  // --copies=0 would be refused by itself; after --help it no longer counts. The same goes for the
  // stray word after --version below.
  EXPECT_EQ(Parse({"--table", "--help", "--copies=0"}).action, Action::kHelp);
  EXPECT_EQ(Parse({"--version", "stray"}).action, Action::kVersion);
  EXPECT_EQ(Parse({"--vers"}).action, Action::kVersion);
}

TEST(ParseOptions, RefusesWithOneMessageEach) {
  // One character over the limit of 60. Each x is one byte, so here characters and bytes agree;
  // the case of exactly 60 at the end of this test tells them apart.
  const std::string long_title(61, 'x');
  // Messages are compared whole, so a change of wording must be made here too. Some literals are
  // split because a \x escape takes in every hex digit after it: "\x7F" followed directly by b
  // would be read as one longer escape. The bytes are UTF-8 and the messages name the code point:
  // E2 80 AE carries the bits 2, 00 and 2E, which make U+202E. The --copies conflict with
  // --between is refused whichever of the two comes first.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--copies", "0"}, "--copies must be a whole number from 1 to 10, not '0'"},
      {{"--copies=11"}, "--copies must be a whole number from 1 to 10, not '11'"},
      {{"--copies=2x"}, "--copies must be a whole number from 1 to 10, not '2x'"},
      {{"--copies=+2"}, "--copies must be a whole number from 1 to 10, not '+2'"},
      {{"--copies="}, "--copies must be a whole number from 1 to 10, not ''"},
      {{"--copies=99999999999999999999"},
       "--copies must be a whole number from 1 to 10, not '99999999999999999999'"},
      {{"--copies"}, "--copies needs a value"},
      {{"--paper", "A4"}, "--paper must be a4 or letter, not 'A4'"},
      {{"--paper=legal"}, "--paper must be a4 or letter, not 'legal'"},
      {{"--title"}, "--title needs a value"},
      {{"--title", long_title}, "--title is longer than 60 characters"},
      {{"--title", "a\tb"}, "--title holds a control character"},
      {{"--title",
        "a\x7F"
        "b"},
       "--title holds a control character"},
      {{"--title", "a\xC2\x85z"}, "--title holds a control character"},
      {{"--title", "caf\xE9"}, "--title is not valid UTF-8"},
      // Characters that show nothing but turn, join or hide the text around them.
      {{"--title", "Alice \xE2\x80\xAE boB"},
       "--title holds U+202E, an invisible format character"},
      {{"--title=a\xE2\x80\x8B"
        "b"},
       "--title holds U+200B, an invisible format character"},
      {{"--title",
        "\xEF\xBB\xBF"
        "Alice"},
       "--title holds U+FEFF, an invisible format character"},
      {{"--title",
        "to\xC2\xAD"
        "day"},
       "--title holds U+00AD, an invisible format character"},
      {{"--title", "\xE2\x81\xA6x\xE2\x81\xA9"},
       "--title holds U+2066, an invisible format character"},
      {{"--title", "x\xD8\x9C"}, "--title holds U+061C, an invisible format character"},
      {{"--title", "x\xE2\x80\x8E"}, "--title holds U+200E, an invisible format character"},
      {{"--title", "x\xE2\x80\x8F"}, "--title holds U+200F, an invisible format character"},
      {{"--title", "x\xF3\xA0\x80\x81"}, "--title holds U+E0001, an invisible format character"},
      {{"--title",
        "Alice\xE2\x80\xA8"
        "Bob"},
       "--title holds U+2028, a line or paragraph separator"},
      {{"--title",
        "Alice\xE2\x80\xA9"
        "Bob"},
       "--title holds U+2029, a line or paragraph separator"},
      // A mark with nothing before it, which a font draws on a dotted circle.
      {{"--title", "\xCC\x81"},
       "--title begins with U+0301, a combining mark with nothing before "
       "it to combine with"},
      {{"--title",
        "\xE0\xA4\xBE"
        "Bob"},
       "--title begins with U+093E, a combining mark with nothing before it to combine with"},
      {{"--title", "\xE2\x83\x9D"},
       "--title begins with U+20DD, a combining mark with nothing "
       "before it to combine with"},
      // --between: two names, different, neither blank, checked as titles are, and a copy each.
      {{"--between"}, "--between needs a value"},
      {{"--between", "Alice"}, "--between needs two names, as in: --between Alice Bob"},
      {{"--between", "Alice", "--table"}, "--between needs two names, as in: --between Alice Bob"},
      {{"--between", "Alice", "Alice"}, "--between needs two different names"},
      {{"--between", "Alice", "  "}, "--between takes no name of blanks only"},
      {{"--between", "", "Bob"}, "--between takes no name of blanks only"},
      {{"--between", "Alice", "a\tb"}, "--between holds a control character"},
      {{"--between", "\xCC\x81x", "Bob"},
       "--between begins with U+0301, a combining mark with nothing before it to combine with"},
      {{"--between", "Alice \xE2\x80\xAE", "Bob"},
       "--between holds U+202E, an invisible format character"},
      {{"--between", long_title, "Bob"}, "--between is longer than 60 characters"},
      {{"--between", "Alice", "Bob", "--copies", "3"},
       "--between prints one copy for each of the two: --copies must be 2 with it"},
      {{"--copies=1", "--between", "Alice", "Bob"},
       "--between prints one copy for each of the two: --copies must be 2 with it"},
      {{"--forms", "0"}, "--forms must be a whole number from 1 to 20, not '0'"},
      {{"--forms=21"}, "--forms must be a whole number from 1 to 20, not '21'"},
      {{"--forms"}, "--forms needs a value"},
      {{"--worksheet=2"}, "--worksheet takes no value"},
      {{"--table=yes"}, "--table takes no value"},
      {{"--dice=1"}, "--dice takes no value"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus=1"}, "unknown option '--bogus'"},
      {{"-x", "2"}, "unknown option '-x'"},
      {{"-generate"}, "unknown option '-generate'"},
      {{"--t"}, "ambiguous option '--t'"},
      {{"pad.txt"}, "unexpected argument 'pad.txt': the pad is read from standard input"},
      // A value that would not show as itself on one line is shown escaped, in double quotes.
      {{"pad\n.txt"}, "unexpected argument \"pad\\n.txt\": the pad is read from standard input"},
      {{"--paper", "a4\x1b[2J"}, "--paper must be a4 or letter, not \"a4\\x1b[2J\""},
      {{"--copies=\xE2\x80\xAE"
        "01"},
       "--copies must be a whole number from 1 to 10, not \"\\u202e01\""},
      {{"--bog\tus"}, "unknown option \"--bog\\tus\""},
      {{"-c\xFFopies"}, "unknown option \"-c\\xffopies\""},
      {{"--paper",
        "l\xC2\xA0"
        "etter"},
       "--paper must be a4 or letter, not 'l\xC2\xA0"
       "etter'"},
      {{"--table", "-"}, "unexpected argument '-': the pad is read from standard input"},
      {{"--", "--table"}, "unexpected argument '--table': the pad is read from standard input"},
  };
  for (const auto& [args, error] : cases) {
    const ParsedOptions parsed = Parse(args);
    // Not fatal, unlike the checks for accepted lines: the error text is compared even when the
    // action is wrong, and the remaining cases still run.
    EXPECT_EQ(parsed.action, Action::kRejected) << Describe(args);
    EXPECT_EQ(parsed.error, error) << Describe(args);
  }
  // Exactly 60 characters, some of them more than one byte, are fine.
  std::string sixty;
  // Each pass adds two characters in three bytes, so 30 passes make 60 characters in 90 bytes. A
  // limit counted in bytes would refuse this title.
  for (int i = 0; i < 30; ++i) sixty += "a\xC3\xA9";
  EXPECT_EQ(Parse({"--title", sixty}).action, Action::kRun);
}

// Options are written with two dashes, but otpad's take one, so users will type -copies. Such a
// word is named whole, with the long options it begins, however getopt_long reads its letters.
TEST(ParseOptions, NamesAWordWithOneDashWholeWithTheOptionItMeant) {
  // The part that the hints share; each case adds the option names and the closing bracket.
  const std::string two = " (options take two dashes: ";
  // The word is taken up to any = sign and matched, case and all, as the beginning of a long
  // option's name. So -cop finds --copies, -t finds both --title and --table, and -ta just
  // --table, while -copies3 is longer than the name and finds nothing. With -=x nothing stands
  // before the sign, so there is no hint and the word is shown as typed.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-copies", "3"}, "unknown option '-copies'" + two + "--copies)"},
      {{"-copies=3"}, "unknown option '-copies'" + two + "--copies)"},
      {{"-title", "Alice"}, "unknown option '-title'" + two + "--title)"},
      {{"-help"}, "unknown option '-help'" + two + "--help)"},
      {{"-version"}, "unknown option '-version'" + two + "--version)"},
      {{"-paper", "letter"}, "unknown option '-paper'" + two + "--paper)"},
      {{"-table"}, "unknown option '-table'" + two + "--table)"},
      {{"-dice"}, "unknown option '-dice'" + two + "--dice)"},
      {{"-worksheet"}, "unknown option '-worksheet'" + two + "--worksheet)"},
      {{"-between", "A", "B"}, "unknown option '-between'" + two + "--between)"},
      {{"-forms", "2"}, "unknown option '-forms'" + two + "--forms)"},
      {{"-cop", "3"}, "unknown option '-cop'" + two + "--copies)"},
      {{"-c", "2"}, "unknown option '-c'" + two + "--copies)"},
      {{"-h"}, "unknown option '-h'" + two + "--help)"},
      {{"-t"}, "unknown option '-t'" + two + "--title or --table)"},
      {{"-ta"}, "unknown option '-ta'" + two + "--table)"},
      // After options that were read, one with a value among them.
      {{"--table", "--copies", "3", "-dice"}, "unknown option '-dice'" + two + "--dice)"},
      {{"--copies=3", "-title=x"}, "unknown option '-title'" + two + "--title)"},
      // No long option begins so: the word alone.
      {{"-copies3"}, "unknown option '-copies3'"},
      {{"-Copies"}, "unknown option '-Copies'"},
      {{"-chunks", "10"}, "unknown option '-chunks'"},
      {{"-=x"}, "unknown option '-=x'"},
  };
  for (const auto& [args, error] : cases) {
    const ParsedOptions parsed = Parse(args);
    EXPECT_EQ(parsed.action, Action::kRejected) << Describe(args);
    EXPECT_EQ(parsed.error, error) << Describe(args);
  }
}

// A title of blanks would head every page with nothing: it is as if none was given, so the page
// heading and the PDF's /Title are the default.
TEST(ParseOptions, ATitleOfBlanksIsNoTitle) {
  // Each pair is the title given and the title kept. Blanks beyond ASCII count as blanks too, but
  // one other character is enough to keep the title as it is, with the blanks around it: " Alice "
  // is not trimmed.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {" ", ""},
      {"   ", ""},
      {"\xC2\xA0", ""},                    // no-break space
      {" \xE3\x80\x80 \xE2\x80\x83", ""},  // ideographic space, em space
      {" Alice ", " Alice "},
      {"\xC2\xA0x", "\xC2\xA0x"},
      {"", ""},
  };
  for (const auto& [title, kept] : cases) {
    const ParsedOptions parsed = Parse({"--title", title});
    SCOPED_TRACE("[" + title + "]");
    // A blank title is accepted and dropped, whereas a blank name after --between is refused.
    ASSERT_EQ(parsed.action, Action::kRun) << parsed.error;
    EXPECT_EQ(parsed.options.title, kept);
  }
}

TEST(CreationDate, TakesWholeSecondsSince1970UpToTheYear9999) {
  // 253402300799 is the last second of the year 9999; one more would need a year of five digits.
  // Leading zeros are allowed, so the limit is on the value and not the length: 0001700000000 has
  // 13 digits, one more than that largest value. Text that merely starts with digits, such as 1.5,
  // 0x10 or 1e9, gives no date rather than the date of its first digits. 951782400 falls on 29
  // February 2000, a leap day in a century year.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"0", "1970-01-01T00:00:00Z"},
      {"1", "1970-01-01T00:00:01Z"},
      {"1700000000", "2023-11-14T22:13:20Z"},
      {"951782400", "2000-02-29T00:00:00Z"},
      {"0001700000000", "2023-11-14T22:13:20Z"},
      {"253402300799", "9999-12-31T23:59:59Z"},
      {"253402300800", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"-1", std::nullopt},
      {"-0", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1.5", std::nullopt},
      {"0x10", std::nullopt},
      {"1e9", std::nullopt},
      {"now", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [epoch, date] : cases) {
    // Comparing the optionals covers both outcomes at once: they are equal when both are empty or
    // both hold the same text.
    EXPECT_EQ(CreationDate(epoch), date) << "[" << epoch << "]";
  }
}

}  // namespace
}  // namespace otpad::sheet

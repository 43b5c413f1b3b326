// SPDX-License-Identifier: MIT
#include "platform/flags.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "texts.h"

namespace otpad::flags {
namespace {

// Checks the command line parser from its parts up to whole command lines. The integer and boolean
// conversions are tested alone first, then the option list and usage text, and finally Parse with
// accepted, help and rejected arguments. The fixture records each sink call as one string, so
// comparing the record checks how the output is divided into calls as well as its words. The
// expected usage is built from one list of entries that the help and rejection tests share, so a
// change to an option's help or default has to be made there too.
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// ---- ParseInt -------------------------------------------------------------------------------

struct IntCase {
  std::string_view text;
  ConvError error;
  std::int64_t value;  // checked only when error is kNone
};

// The prefix chooses the base, and a bare leading 0 means octal, so "010" is 8 and "0_7" is 7. An
// underscore may stand between digits or directly after the prefix, as in "0x_1A", which is 26.
// The last four rows are the two ends of the int64 range in decimal and in hex.
TEST(ParseIntTest, AcceptsEveryBaseSignAndSeparatorForm) {
  static constexpr IntCase kCases[] = {
      {"0", ConvError::kNone, 0},
      {"+0", ConvError::kNone, 0},
      {"-0", ConvError::kNone, 0},
      {"7", ConvError::kNone, 7},
      {"200", ConvError::kNone, 200},
      {"+200", ConvError::kNone, 200},
      {"-5", ConvError::kNone, -5},
      {"010", ConvError::kNone, 8},
      {"-010", ConvError::kNone, -8},
      {"00", ConvError::kNone, 0},
      {"0x0A", ConvError::kNone, 10},
      {"0XfF", ConvError::kNone, 255},
      {"-0x10", ConvError::kNone, -16},
      {"0b101", ConvError::kNone, 5},
      {"0B1", ConvError::kNone, 1},
      {"0o17", ConvError::kNone, 15},
      {"0O7", ConvError::kNone, 7},
      {"1_0", ConvError::kNone, 10},
      {"1_000_000", ConvError::kNone, 1000000},
      {"0_7", ConvError::kNone, 7},
      {"0x_1A", ConvError::kNone, 26},
      {"0b_1_0", ConvError::kNone, 2},
      {"0o_7", ConvError::kNone, 7},
      {"-1_0", ConvError::kNone, -10},
      {"9223372036854775807", ConvError::kNone, kInt64Max},
      {"-9223372036854775808", ConvError::kNone, kInt64Min},
      {"0x7fffffffffffffff", ConvError::kNone, kInt64Max},
      {"-0x8000000000000000", ConvError::kNone, kInt64Min},
  };
  for (const IntCase& c : kCases) {
    SCOPED_TRACE(std::string(c.text));
    const IntResult r = ParseInt(c.text);
    EXPECT_EQ(r.error, ConvError::kNone);
    EXPECT_EQ(r.value, c.value);
  }
}

// Covers text with no digits, digits outside the base, spaces, second signs and misplaced
// underscores. "08" and "0_8" fail because the leading 0 makes them octal. An underscore may not
// lead, trail or be doubled, even after a prefix, so "0x_" and "0x__1" fail. Digits outside ASCII
// are refused as well.
TEST(ParseIntTest, RejectsMalformedTextAsParseError) {
  static constexpr std::string_view kCases[] = {
      "",     "+",   "-",     "abc",    "12x",   "08",  "09",   "0x",   "0b",  "0o",
      "0X",   "0xg", "0b2",   "0o8",    "1a",    " 1",  "1 ",   "1.0",  "--1", "+-1",
      "0x-1", "1e3", "_10",   "10_",    "1__0",  "0x_", "0x__", "_",    "-_1", "0_",
      "0x1_", "0b_", "0x__1", "0x1__2", "+_0x1", "٣",   "0xG1", "0b1_", "1_a", "0_8",
  };
  for (std::string_view text : kCases) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(ParseInt(text).error, ConvError::kParse);
  }
}

// The magnitude is gathered as an unsigned 64-bit number and compared with the signed limits
// afterwards, and both stages must report kRange. 2^63 shows why the sign matters:
// 9223372036854775808 is out of range here, while the same digits after a minus are accepted as
// the int64 minimum.
TEST(ParseIntTest, RangeIsJudgedOnTheMagnitudeThenTheSign) {
  static constexpr std::string_view kCases[] = {
      "9223372036854775808",    // int64 max + 1
      "-9223372036854775809",   // int64 min - 1
      "18446744073709551615",   // uint64 max: fits the walk, fails the sign check
      "-18446744073709551615",  //
      "18446744073709551616",   // uint64 max + 1: fails during the walk
      "0xffffffffffffffff",     //
      "0x10000000000000000",    //
      "0x8000000000000000",     // 2^63
      "0b1_0000000000000000000000000000000000000000000000000000000000000000",  // 2^64
  };
  for (std::string_view text : kCases) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(ParseInt(text).error, ConvError::kRange);
  }
}

// Twenty nines overflow at the twentieth digit, so the 'x' after them is never reached and the
// reason is kRange. 9223372036854775808 still fits in 64 unsigned bits, so with a trailing
// underscore the walk completes, the underscore check fails next, and the sign check that would
// have said kRange is not reached.
TEST(ParseIntTest, TheFirstProblemFoundInTheWalkDecidesTheReason) {
  static constexpr IntCase kCases[] = {
      // Overflow at a digit comes before a bad byte further on.
      {"99999999999999999999x", ConvError::kRange, 0},
      {"184467440737095516160z", ConvError::kRange, 0},
      // A bad byte before the overflow wins.
      {"1x99999999999999999999", ConvError::kParse, 0},
      // Underscores are judged only after the walk, so an overflow wins over them too.
      {"_99999999999999999999", ConvError::kRange, 0},
      {"99999999999999999999_", ConvError::kRange, 0},
      {"1__99999999999999999999", ConvError::kRange, 0},
      // ... and over the sign check, bad underscores are a parse error.
      {"9223372036854775808_", ConvError::kParse, 0},
      {"_9223372036854775808", ConvError::kParse, 0},
      // Underscores do not count towards the magnitude.
      {"18_446_744_073_709_551_615", ConvError::kRange, 0},
      {"9_223_372_036_854_775_807", ConvError::kNone, kInt64Max},
  };
  for (const IntCase& c : kCases) {
    SCOPED_TRACE(std::string(c.text));
    const IntResult r = ParseInt(c.text);
    EXPECT_EQ(r.error, c.error);
    if (c.error == ConvError::kNone) {
      EXPECT_EQ(r.value, c.value);
    }
  }
}

// ---- ParseBool and the reasons --------------------------------------------------------------

TEST(ParseBoolTest, AcceptsExactlyTheTwelveForms) {
  // Upper and lower case are accepted only in these spellings: a single letter, all capitals, all
  // small, or a leading capital.
  for (std::string_view text : {"1", "t", "T", "TRUE", "true", "True"}) {
    SCOPED_TRACE(std::string(text));
    const BoolResult r = ParseBool(text);
    EXPECT_EQ(r.error, ConvError::kNone);
    EXPECT_TRUE(r.value);
  }
  for (std::string_view text : {"0", "f", "F", "FALSE", "false", "False"}) {
    SCOPED_TRACE(std::string(text));
    const BoolResult r = ParseBool(text);
    EXPECT_EQ(r.error, ConvError::kNone);
    EXPECT_FALSE(r.value);
  }
  // Near misses: other mixtures of case, surrounding spaces and words such as "yes" are refused.
  // "01" and "00" show that the text is matched as a whole and not read as a number.
  for (std::string_view text :
       {"", "yes", "no", "tRUE", "TrUe", "fALSE", "y", "2", "01", "00", " true", "true ", "on"}) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(ParseBool(text).error, ConvError::kParse);
  }
}

// These exact words end the messages for bad values, as in the rows of
// RejectedCommandLinesWriteOneMessageLineThenTheUsage.
TEST(ReasonTextTest, NamesBothFailures) {
  EXPECT_EQ(ReasonText(ConvError::kParse), "parse error");
  EXPECT_EQ(ReasonText(ConvError::kRange), "value out of range");
}

// ---- Parse, the option list and the usage text ----------------------------------------------

// The program's own five options, in the order the program defines them.
constexpr std::array<Spec, 5> kProgramSpecs = {{
    {"generate", Kind::kBool, "false", texts::kHelpGenerate},
    {"chunks", Kind::kInt, "200", texts::kHelpChunks},
    {"encrypt", Kind::kString, "", texts::kHelpEncrypt},
    {"decrypt", Kind::kString, "", texts::kHelpDecrypt},
    {"key", Kind::kString, "", texts::kHelpKey},
}};
// Positions in ParseResult::values, which follows the order of the table given to Parse. The
// enumerators must therefore keep the order of kProgramSpecs; swapping two rows there without
// doing so here would make the tests read the wrong option.
enum : std::size_t { kGenerate, kChunks, kEncrypt, kDecrypt, kKey };

// The entries of the option list, which is one sink call.
const std::vector<std::string> kOptionEntries = {
    "  -chunks int\n    \tSpecify the amount of chunks to generate (default 200)\n",
    "  -decrypt string\n    \tSpecify a message you wish to decrypt (use quotes if you have "
    "spaces)\n",
    "  -encrypt string\n    \tSpecify a message you wish to encrypt (use quotes if you have "
    "spaces)\n",
    "  -generate\n    \tGenerate a new One-Time Pad using CSPRNG\n",
    "  -key string\n    \tThe specify a key for encryption (optional) and decryption (required) "
    "(use quotes if you have spaces)\n",
};

// Adds nothing between the pieces, since each entry already ends with its own line feed.
std::string Joined(const std::vector<std::string>& pieces) {
  std::string text;
  for (const std::string& piece : pieces) text += piece;
  return text;
}

// A vector of one string, so that it compares directly with the recorded calls and fails if the
// list is written in several. It is initialized from kOptionEntries at start-up and has to stay
// below it.
const std::vector<std::string> kOptionList = {Joined(kOptionEntries)};

// The name "prog" is the one FlagsTest::Run hands to Parse, and the two must agree.
std::vector<std::string> Usage() { return {"Usage of prog:\n" + kOptionList.front()}; }

// Message and usage form a single string because they are expected in one sink call. The caller's
// message line brings its own line feed.
std::vector<std::string> Rejection(std::string message_line) {
  return {std::move(message_line) + Usage().front()};
}

// Joins Parse to a recording sink. A test runs a command line through Run and then looks at
// calls_. GoogleTest makes a new fixture for each test, but a test that loops over cases has to
// clear calls_ itself.
class FlagsTest : public ::testing::Test {
 protected:
  ParseResult Run(std::span<const Spec> specs, std::vector<std::string_view> args) {
    return Parse(specs, args, "prog", sink_);
  }
  ParseResult Run(std::vector<std::string_view> args) { return Run(kProgramSpecs, args); }

  std::vector<std::string> calls_;
  // Each call adds one element, and emplace_back copies the text into a string of its own, so the
  // record does not depend on the sink's argument staying valid after the call.
  Sink sink_ = [this](std::string_view text) { calls_.emplace_back(text); };
};

// The table starts with generate, but the list must start with chunks: entries are sorted by name
// and not printed in the order of definition.
TEST_F(FlagsTest, OptionListIsSortedInOneCall) {
  WriteOptionList(kProgramSpecs, sink_);
  EXPECT_EQ(calls_, kOptionList);
}

// The program name is printed exactly as given, including the "./".
TEST_F(FlagsTest, UsageIsTheHeaderThenTheOptionListInOneCall) {
  WriteUsage(kProgramSpecs, "./prog", sink_);
  const std::vector<std::string> expected = {"Usage of ./prog:\n" + kOptionList.front()};
  EXPECT_EQ(calls_, expected);
}

TEST_F(FlagsTest, OptionListLayoutRules) {
  // A one-byte boolean name fits in four bytes and gets a tab on the same line; a multi-line
  // help text continues under the tab; shown defaults: %q for text, as is for the others.
  static constexpr Spec kSpecs[] = {
      {"x", Kind::kBool, "false", "one\ntwo"},
      {"v", Kind::kBool, "true", "verbose"},
      {"ab", Kind::kBool, "false", "two-byte name"},
      {"n", Kind::kInt, "-3", "count"},
      {"z", Kind::kInt, "0", "zero default"},
      {"s", Kind::kString, "a \"b\"\t", "text\n"},
      {"B", Kind::kString, "", "upper case sorts first"},
  };
  WriteOptionList(kSpecs, sink_);
  // Names sort by byte value, so "B" comes before "ab". The defaults "false", "0" and the empty
  // text are left out, while "true", "-3" and the quoted text are shown. The help of "s" ends in a
  // line feed, so its default moves to a new indented line. "ab" has one byte too many for the
  // short form and puts its help on the next line.
  const std::vector<std::string> expected = {
      "  -B string\n    \tupper case sorts first\n",
      "  -ab\n    \ttwo-byte name\n",
      "  -n int\n    \tcount (default -3)\n",
      "  -s string\n    \ttext\n    \t (default \"a \\\"b\\\"\\t\")\n",
      "  -v\tverbose (default true)\n",
      "  -x\tone\n    \ttwo\n",
      "  -z int\n    \tzero default\n",
  };
  EXPECT_EQ(calls_, std::vector<std::string>{Joined(expected)});
}

// Options that share a name are listed in the table's order, however many there are: enough of
// them that a sort which does not keep the order of equal names would reorder them.
TEST_F(FlagsTest, OptionListKeepsTheOrderOfEqualNames) {
  // The names repeat in an order that is not sorted, so sorting has to move entries. Entry 0 is
  // "c", entry 1 is "a", entry 2 is "b", entry 3 is "c" again, and so on.
  constexpr std::string_view kNames[] = {"c", "a", "b"};
  std::vector<std::string> helps;
  // All help strings are made before any Spec refers to them, because adding more later could move
  // the strings and leave the specs pointing at old storage.
  for (int i = 0; i < 64; ++i) helps.push_back("entry " + std::to_string(i));
  std::vector<Spec> specs;
  for (std::size_t i = 0; i < helps.size(); ++i) {
    specs.push_back({kNames[i % 3], Kind::kBool, "false", helps[i]});
  }
  // Builds the stable order without sorting: one pass over the table for each name in sorted
  // order. Under "a" this gives entries 1, 4, 7 and so on. Each is a boolean with a name of one
  // byte and the default "false", so it takes the short form with nothing after the help.
  std::vector<std::string> expected;
  for (std::string_view name : {"a", "b", "c"}) {
    for (const Spec& spec : specs) {
      if (spec.name == name) {
        expected.push_back("  -" + std::string(name) + "\t" + std::string(spec.help) + "\n");
      }
    }
  }
  WriteOptionList(specs, sink_);
  EXPECT_EQ(calls_, std::vector<std::string>{Joined(expected)});
}

TEST_F(FlagsTest, ValuesStartAtTheDefaults) {
  const ParseResult r = Run({});
  EXPECT_EQ(r.outcome, Outcome::kOk);
  // The size is asserted before the values are indexed, since a short vector would otherwise be
  // read past its end.
  ASSERT_EQ(r.values.size(), kProgramSpecs.size());
  EXPECT_FALSE(r.values[kGenerate].boolean);
  EXPECT_EQ(r.values[kChunks].integer, 200);
  EXPECT_EQ(r.values[kEncrypt].text, "");
  EXPECT_EQ(r.values[kDecrypt].text, "");
  EXPECT_EQ(r.values[kKey].text, "");
  EXPECT_TRUE(calls_.empty());

  // The second table uses defaults that differ from false, 0 and empty text, so values that were
  // merely zeroed would be noticed. Integer defaults follow the same base rules as arguments:
  // "0x10" becomes 16.
  static constexpr Spec kSpecs[] = {
      {"b", Kind::kBool, "true", ""},
      {"n", Kind::kInt, "0x10", ""},
      {"s", Kind::kString, "dflt", ""},
  };
  const ParseResult d = Run(kSpecs, {});
  ASSERT_EQ(d.values.size(), 3u);
  EXPECT_TRUE(d.values[0].boolean);
  EXPECT_EQ(d.values[1].integer, 16);
  EXPECT_EQ(d.values[2].text, "dflt");
}

// The values a successful parse should leave; unset members keep the defaults.
struct Expected {
  bool generate = false;
  // Has to match the default "200" in kProgramSpecs; the cases that do not mention chunks compare
  // against it.
  std::int64_t chunks = 200;
  std::string_view encrypt = "";
  std::string_view decrypt = "";
  std::string_view key = "";
};

struct AcceptedCase {
  std::string_view name;
  std::vector<std::string_view> args;
  Expected values;
};

// Parsing ends at the first word that is not an option, at "-" and at "--", and the words after it
// are ignored. A boolean takes a value only after '=', so in "-generate false" the word false ends
// the parsing and generate stays true. Other options take the next word whatever it looks like:
// "-encrypt -key K" sets encrypt to "-key", then stops at K and leaves key empty. When an option
// is repeated, its last value counts.
TEST_F(FlagsTest, AcceptedCommandLines) {
  const AcceptedCase kCases[] = {
      {"generate", {"-generate"}, {.generate = true}},
      {"generate chunks", {"-generate", "-chunks", "3"}, {.generate = true, .chunks = 3}},
      {"chunks zero first", {"-chunks", "0", "-generate"}, {.generate = true, .chunks = 0}},
      {"negative chunks", {"-generate", "-chunks", "-5"}, {.generate = true, .chunks = -5}},
      {"hex chunks", {"-generate", "-chunks", "0x0A"}, {.generate = true, .chunks = 10}},
      {"separator attached", {"-chunks=1_0", "-generate"}, {.generate = true, .chunks = 10}},
      {"octal chunks", {"-generate", "-chunks", "010"}, {.generate = true, .chunks = 8}},
      {"bool never takes next", {"-generate", "false"}, {.generate = true}},
      {"bool attached false", {"-generate=false", "-encrypt", "abc"}, {.encrypt = "abc"}},
      {"bool attached true", {"-generate=T"}, {.generate = true}},
      {"double dash name", {"--generate"}, {.generate = true}},
      {"double dash value", {"--chunks=7"}, {.chunks = 7}},
      {"stops at non-option", {"-generate", "stop", "-x"}, {.generate = true}},
      {"double dash ends", {"--", "-generate"}, {}},
      {"lone dash ends", {"-", "-generate"}, {}},
      {"non-option hides help", {"stop", "-h"}, {}},
      {"value may be --", {"-encrypt", "--", "-generate"}, {.generate = true, .encrypt = "--"}},
      {"extra word ignored", {"-encrypt", "hello", "world"}, {.encrypt = "hello"}},
      {"value may look like option", {"-encrypt", "-key", "K"}, {.encrypt = "-key"}},
      {"split at first =", {"-encrypt=a=b"}, {.encrypt = "a=b"}},
      {"empty value",
       {"-encrypt", "", "-decrypt", "XYZ", "-key", "K"},
       {.decrypt = "XYZ", .key = "K"}},
      {"empty attached value", {"-key="}, {}},
      {"both messages", {"-encrypt", "A", "-decrypt", "B"}, {.encrypt = "A", .decrypt = "B"}},
      {"last occurrence counts", {"-generate", "-generate=false"}, {}},
      {"last chunks counts", {"-chunks", "1", "-chunks=2"}, {.chunks = 2}},
      {"text unchanged", {"-key", " a\tB\xff "}, {.key = " a\tB\xff "}},
      {"int64 min", {"-chunks", "-9223372036854775808"}, {.chunks = kInt64Min}},
  };
  for (const AcceptedCase& c : kCases) {
    SCOPED_TRACE(std::string(c.name));
    // The cases share one fixture, so output left by a failing case would otherwise be blamed on
    // the next one.
    calls_.clear();
    const ParseResult r = Run(c.args);
    EXPECT_EQ(r.outcome, Outcome::kOk);
    // A successful parse must write nothing, not even when words are left over after the options.
    EXPECT_TRUE(calls_.empty());
    ASSERT_EQ(r.values.size(), kProgramSpecs.size());
    EXPECT_EQ(r.values[kGenerate].boolean, c.values.generate);
    EXPECT_EQ(r.values[kChunks].integer, c.values.chunks);
    EXPECT_EQ(r.values[kEncrypt].text, c.values.encrypt);
    EXPECT_EQ(r.values[kDecrypt].text, c.values.decrypt);
    EXPECT_EQ(r.values[kKey].text, c.values.key);
  }
}

// Both names ask for help with one dash or two, and an attached value is ignored. Valid options
// before the request do not prevent it, and parsing ends there: in the last case the undefined -x
// is never reported.
TEST_F(FlagsTest, HelpRequestsWriteTheUsageOnly) {
  const std::vector<std::vector<std::string_view>> kCases = {
      {"-h"},
      {"-help"},
      {"--h"},
      {"--help"},
      {"-help=1"},
      {"-h="},
      {"-generate", "-h"},
      {"-chunks", "5", "--help", "-x"},
  };
  for (const auto& args : kCases) {
    SCOPED_TRACE(std::string(args.front()) + " ... (" + std::to_string(args.size()) + " args)");
    calls_.clear();
    EXPECT_EQ(Run(args).outcome, Outcome::kHelp);
    // The usage must be the whole output, with no message line in front of it, which is what sets
    // a help request apart from a rejection.
    EXPECT_EQ(calls_, Usage());
  }
}

struct RejectedCase {
  std::vector<std::string_view> args;
  std::string_view message;  // the whole message line, newline included
};

// Messages name an option with one dash however it was typed, so "--key" is reported as -key, but
// a syntax fault repeats the word as given. Values are quoted with control bytes and invalid UTF-8
// escaped, while valid UTF-8 is left as it is. Names must match in full and in case, so "-gen" and
// "-Generate" are undefined. The first fault ends the parse: with "-x" before "-chunks abc", only
// -x is reported.
TEST_F(FlagsTest, RejectedCommandLinesWriteOneMessageLineThenTheUsage) {
  const RejectedCase kCases[] = {
      {{"-generate", "-chunks", "08"}, "invalid value \"08\" for flag -chunks: parse error\n"},
      {{"-generate", "-chunks", "abc"}, "invalid value \"abc\" for flag -chunks: parse error\n"},
      {{"-generate", "-chunks", "9223372036854775808"},
       "invalid value \"9223372036854775808\" for flag -chunks: value out of range\n"},
      {{"-chunks", "99999999999999999999x"},
       "invalid value \"99999999999999999999x\" for flag -chunks: value out of range\n"},
      {{"-generate", "-chunks"}, "flag needs an argument: -chunks\n"},
      {{"--key"}, "flag needs an argument: -key\n"},
      {{"-generate", "-chunks="}, "invalid value \"\" for flag -chunks: parse error\n"},
      {{"-chunks", ""}, "invalid value \"\" for flag -chunks: parse error\n"},
      {{"-chunks", "\"1\\"}, "invalid value \"\\\"1\\\\\" for flag -chunks: parse error\n"},
      {{"-chunks", "1\t2"}, "invalid value \"1\\t2\" for flag -chunks: parse error\n"},
      {{"-chunks", "\x01\x7f"}, "invalid value \"\\x01\\x7f\" for flag -chunks: parse error\n"},
      {{"-chunks", "\xff"}, "invalid value \"\\xff\" for flag -chunks: parse error\n"},
      {{"-chunks", "\xc3\xa9"}, "invalid value \"\xc3\xa9\" for flag -chunks: parse error\n"},
      {{"-generate=yes"}, "invalid boolean value \"yes\" for -generate: parse error\n"},
      {{"-generate="}, "invalid boolean value \"\" for -generate: parse error\n"},
      {{"---generate"}, "bad flag syntax: ---generate\n"},
      {{"-=x"}, "bad flag syntax: -=x\n"},
      {{"--=x"}, "bad flag syntax: --=x\n"},
      {{"-x"}, "flag provided but not defined: -x\n"},
      {{"--verbose=1"}, "flag provided but not defined: -verbose\n"},
      {{"-Generate"}, "flag provided but not defined: -Generate\n"},
      {{"-gen"}, "flag provided but not defined: -gen\n"},
      {{"-HELP"}, "flag provided but not defined: -HELP\n"},
      {{"-x=", "-h"}, "flag provided but not defined: -x\n"},
      {{"-generate", "-x"}, "flag provided but not defined: -x\n"},
      {{"-generate", "-x", "-chunks", "abc"}, "flag provided but not defined: -x\n"},
  };
  for (const RejectedCase& c : kCases) {
    SCOPED_TRACE(std::string(c.message));
    calls_.clear();
    EXPECT_EQ(Run(c.args).outcome, Outcome::kRejected);
    // One comparison covers the message, the usage after it and the rule that both arrive in one
    // sink call.
    EXPECT_EQ(calls_, Rejection(std::string(c.message)));
  }
}

TEST_F(FlagsTest, UnknownNameIsMatchedAgainstTheGivenTableOnly) {
  // "h" as a defined option is an ordinary option, not a help request.
  static constexpr Spec kSpecs[] = {{"h", Kind::kBool, "false", "halt"}};
  // The table is searched before the special meaning of -h applies, so this sets the boolean to
  // true and prints no usage.
  const ParseResult r = Run(kSpecs, {"-h"});
  EXPECT_EQ(r.outcome, Outcome::kOk);
  ASSERT_EQ(r.values.size(), 1u);
  EXPECT_TRUE(r.values[0].boolean);
  EXPECT_TRUE(calls_.empty());

  // An undefined name is still refused, and the usage that follows lists the one option of this
  // table rather than the program's own five.
  const ParseResult u = Run(kSpecs, {"-k"});
  EXPECT_EQ(u.outcome, Outcome::kRejected);
  const std::vector<std::string> expected = {
      "flag provided but not defined: -k\nUsage of prog:\n  -h\thalt\n"};
  EXPECT_EQ(calls_, expected);
}

}  // namespace
}  // namespace otpad::flags

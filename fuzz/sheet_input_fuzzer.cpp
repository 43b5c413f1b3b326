// SPDX-License-Identifier: MIT
// What otpad-sheet reads, in-process and without cairo: a command line through ParseOptions, a
// pad through ReadPad, and the page plan they lead to through PlanSheet, LinesOf and
// FindSharedIdentifier; each argument also as a value of SOURCE_DATE_EPOCH (CreationDate).
//
// Input: byte 0 holds the argument count in its low four bits; then that many arguments, each
// ended by a NUL byte (the last one may run to the end of the input instead); whatever follows is
// the pad text on standard input.
//
// What each run must show:
//  - the command line parses the same twice (getopt's state is reset) and argv is left as it was;
//    a refusal is one line of one of the known forms, of printable characters only; options
//    accepted are within their ranges: 1 to 10 copies, 0 to 20 forms, a title and two different
//    names of at most 60 characters each, valid UTF-8, with no control, format or separator
//    character, and not of blanks only, taken from an argument, and a copy each for the two;
//  - the reader accepts exactly the texts a plain reference accepts (groups of five symbols of
//    A-Z0-9, separated by spaces and line feeds, 1 to 100000 of them), and then gives exactly the
//    symbols of the text; a refusal names a line and column inside the text;
//  - the pad reader, by either rule, reads the text cut in two pieces (where a hash of it says)
//    exactly as it reads it whole;
//  - the plan holds every copy alike, its cover first, its pad pages cover every group exactly
//    once per copy, in order, 100 to a page, the first half of them, rounded up, from the first
//    of two to the second, the added pages after them; the lines of a page are numbered as in
//    the pad and cover its groups;
//  - FindSharedIdentifier names the same pages as a comparison of every pair of pages;
//  - CreationDate gives a date only for whole seconds in range, and that date is those seconds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "pad_definitions/pad_reader.h"
#include "platform/hex_text.h"
#include "platform/unicode.h"
#include "platform/utf8.h"
#include "sheet/layout.h"
#include "sheet/options.h"
#include "sheet/sheet_pad.h"
#include "sheet/sheet_texts.h"

namespace {

using otpad::fuzz::Escaped;
using otpad::fuzz::TakeArguments;
namespace sheet = otpad::sheet;
namespace texts = otpad::sheet::texts;

bool IsSymbol(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::string Describe(const std::vector<std::string>& args, std::string_view pad) {
  std::string text = "arguments:";
  for (const std::string& arg : args) text += " " + Escaped(arg);
  return text + "; pad: " + Escaped(pad.substr(0, 200)) + (pad.size() > 200 ? "..." : "");
}

sheet::ParsedOptions Parse(const std::vector<std::string>& args) {
  std::vector<std::string> storage = {"otpad-sheet"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::vector<char*> before = argv;
  sheet::ParsedOptions parsed = sheet::ParseOptions(static_cast<int>(storage.size()), argv.data());
  CHECK(argv == before, "ParseOptions permuted argv; " + Describe(args, ""));
  return parsed;
}

void CheckRefusal(const std::string& error, const std::string& context) {
  CHECK(!error.empty() && error.find('\n') == std::string::npos,
        "a refusal that is not one line: " + Escaped(error) + "; " + context);
  const std::string_view e = error;
  const bool known =
      e.starts_with(texts::kUnknownOption) || e.starts_with(texts::kAmbiguousOption) ||
      e.starts_with(texts::kUnexpectedArgument) || e.starts_with(texts::kBadCopies) ||
      e.starts_with(texts::kBadPaper) || e.starts_with(texts::kBadForms) ||
      e.starts_with("--title ") || e.starts_with("--between ") || e.ends_with(texts::kNeedsValue) ||
      e.ends_with(texts::kTakesNoValue);
  CHECK(known, "a refusal of no known form: " + Escaped(error) + "; " + context);
  // The user's values in it are escaped where they would not show as themselves.
  for (std::string_view rest = error; !rest.empty();) {
    const otpad::utf8::Char c = otpad::utf8::DecodeFirst(rest);
    CHECK(c.valid && (otpad::unicode::IsPrint(c.code_point) ||
                      otpad::unicode::IsSpaceSeparator(c.code_point)),
          "a refusal that does not show as itself: " + Escaped(error) + "; " + context);
    rest.remove_prefix(c.length);
  }
}

void CheckWords(std::string_view words, const std::vector<std::string>& args,
                const std::string& what, const std::string& context);

void CheckOptions(const sheet::Options& options, const std::vector<std::string>& args,
                  const std::string& context) {
  CHECK(options.copies >= 1 && options.copies <= sheet::kMaxCopies,
        "copies " + std::to_string(options.copies) + "; " + context);
  CHECK(options.paper == sheet::Paper::kA4 || options.paper == sheet::Paper::kLetter,
        "a paper of no known size; " + context);
  CHECK(options.creation_date.empty(), "a creation date from the command line; " + context);
  CHECK(options.extras.forms >= 0 && options.extras.forms <= sheet::kMaxForms,
        "forms " + std::to_string(options.extras.forms) + "; " + context);
  CHECK(options.between[0].empty() == options.between[1].empty(), "one name; " + context);
  if (!options.between[0].empty()) {
    CHECK(options.between[0] != options.between[1] && options.copies == 2,
          "the same name twice, or not a copy each; " + context);
    for (const std::string& name : options.between) CheckWords(name, args, "name", context);
  }
  if (!options.title.empty()) CheckWords(options.title, args, "title", context);
}

// A title or a name as the options hold it: from an argument, at most 60 characters, valid UTF-8,
// with no control, format or separator character, and not of blanks only.
void CheckWords(std::string_view words, const std::vector<std::string>& args,
                const std::string& what, const std::string& context) {
  bool from_an_argument = false;
  for (const std::string& arg : args) from_an_argument |= std::string_view(arg).ends_with(words);
  CHECK(from_an_argument, "a " + what + " no argument holds: " + Escaped(words) + "; " + context);
  std::string_view rest = words;
  std::size_t characters = 0;
  bool blank = true;
  while (!rest.empty()) {
    const otpad::utf8::Char c = otpad::utf8::DecodeFirst(rest);
    CHECK(c.valid, "a " + what + " that is not UTF-8; " + context);
    const char32_t cp = c.code_point;
    CHECK(cp >= 0x20 && !(cp >= 0x7F && cp < 0xA0),
          "a control character in the " + what + "; " + context);
    CHECK(
        !otpad::unicode::IsFormat(cp) && cp != 0x2028 && cp != 0x2029,
        "an invisible character in the " + what + ": " + otpad::CodePointText(cp) + "; " + context);
    blank = blank && otpad::unicode::IsSpaceSeparator(cp);
    ++characters;
    rest.remove_prefix(c.length);
  }
  CHECK(characters <= 60,
        "a " + what + " of " + std::to_string(characters) + " characters; " + context);
  CHECK(!blank, "a " + what + " of blanks; " + context);
}

// The reference reader: the symbols of the text if it is a pad, else nullopt.
std::optional<std::string> ReferencePad(std::string_view text) {
  std::string symbols;
  std::size_t run = 0;
  std::size_t groups = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size();
    if (!end && IsSymbol(text[i])) {
      if (run == 0) ++groups;
      ++run;
      symbols += text[i];
      continue;
    }
    if (run != 0 && run != otpad::kGroupSymbols) return std::nullopt;
    run = 0;
    if (!end && text[i] != ' ' && text[i] != '\n') return std::nullopt;
  }
  if (groups == 0 || groups > sheet::kMaxGroups) return std::nullopt;
  return symbols;
}

void CheckPad(const sheet::PadRead& pad, std::string_view text, const std::string& context) {
  const std::optional<std::string> expected = ReferencePad(text);
  if (!pad.error.empty()) {
    CHECK(!expected, "a pad refused: " + pad.error + "; " + context);
    CHECK(pad.symbols.empty(), "symbols with a refusal; " + context);
    CHECK(pad.error.find('\n') == std::string::npos, "a refusal of two lines; " + context);
    std::size_t lines = 1;
    for (const char c : text) lines += c == '\n';
    CHECK(pad.line >= 1 && pad.line <= lines && pad.column >= 1 && pad.column <= text.size() + 1,
          "a refusal at line " + std::to_string(pad.line) + ", column " +
              std::to_string(pad.column) + "; " + context);
    return;
  }
  CHECK(expected.has_value(), "not a pad, but accepted; " + context);
  CHECK(pad.symbols.size() % otpad::kGroupSymbols == 0 && !pad.symbols.empty() &&
            pad.symbols.size() <= sheet::kMaxGroups * otpad::kGroupSymbols,
        "symbols of no whole groups: " + std::to_string(pad.symbols.size()) + "; " + context);
  for (const char c : pad.symbols) CHECK(IsSymbol(c), "a symbol outside the alphabet; " + context);
  CHECK_BYTES_EQ(pad.symbols, *expected, context);
}

struct Pieces {
  std::vector<std::uint8_t> values;
  std::vector<std::uint8_t> places;
  std::optional<otpad::PadFault> fault;
};

Pieces ReadInPieces(otpad::PadRule rule, std::string_view first, std::string_view second) {
  otpad::PadReader reader({.rule = rule});
  otpad::PadGroups groups;
  if (reader.Feed(first, groups) || reader.WantsMore()) reader.Feed(second, groups);
  Pieces pieces{{}, {}, reader.Finish()};
  if (!pieces.fault) {
    pieces.values = std::move(groups.values);
    pieces.places = std::move(groups.places);
  }
  return pieces;
}

void CheckPieces(std::string_view text, const std::string& context) {
  const std::size_t cut = std::hash<std::string_view>{}(text) % (text.size() + 1);
  for (const otpad::PadRule rule : {otpad::PadRule::kLoose, otpad::PadRule::kExact}) {
    const Pieces whole = ReadInPieces(rule, text, "");
    const Pieces cut_in_two = ReadInPieces(rule, text.substr(0, cut), text.substr(cut));
    const std::string where = " cut at " + std::to_string(cut) + "; " + context;
    CHECK(whole.values == cut_in_two.values && whole.places == cut_in_two.places,
          "other groups from two pieces" + where);
    CHECK(whole.fault.has_value() == cut_in_two.fault.has_value(),
          "a fault in one reading only" + where);
    if (!whole.fault) continue;
    CHECK(otpad::PadFaultText(*whole.fault) == otpad::PadFaultText(*cut_in_two.fault),
          otpad::PadFaultText(*whole.fault) + " whole, " + otpad::PadFaultText(*cut_in_two.fault) +
              " in two pieces" + where);
  }
}

void CheckPlan(const sheet::Plan& plan, std::size_t groups, const sheet::Options& options,
               const std::string& context) {
  const sheet::Extras& extras = options.extras;
  const bool between = !options.between[0].empty() && groups >= sheet::kBetweenGroups;
  std::vector<sheet::PageKind> added;
  if (extras.table) added.push_back(sheet::PageKind::kAdditionTable);
  if (extras.dice) added.push_back(sheet::PageKind::kDice);
  for (const sheet::PageKind form :
       {sheet::PageKind::kEncryptionForm, sheet::PageKind::kDecryptionForm}) {
    for (int n = 0; n < extras.forms; ++n) added.push_back(form);
  }
  const std::size_t pad_pages = (groups + sheet::kGroupsPerPage - 1) / sheet::kGroupsPerPage;
  const auto covers = static_cast<std::size_t>(plan.cover_pages);
  const auto per_copy = static_cast<std::size_t>(plan.pages_per_copy);
  CHECK(plan.copies == options.copies && covers >= 1 &&
            per_copy == covers + pad_pages + added.size() &&
            plan.pages.size() == per_copy * static_cast<std::size_t>(options.copies) &&
            plan.pad_pages == pad_pages && plan.first_way == (between ? (pad_pages + 1) / 2 : 0),
        "a plan of " + std::to_string(plan.pages.size()) + " pages; " + context);
  for (std::size_t i = 0; i < plan.pages.size(); ++i) {
    const sheet::Page& page = plan.pages[i];
    const sheet::Page& first_copy = plan.pages[i % per_copy];
    const std::size_t n = i % per_copy;
    CHECK(page.copy == static_cast<int>(i / per_copy) + 1 &&
              page.number == static_cast<int>(n) + 1 && page.kind == first_copy.kind &&
              page.first_group == first_copy.first_group &&
              page.group_count == first_copy.group_count &&
              page.direction == first_copy.direction && page.sequence == first_copy.sequence,
          "page " + std::to_string(i) + " out of place; " + context);
    if (n < covers) {
      CHECK(page.kind == sheet::PageKind::kCover && page.sequence == static_cast<int>(n),
            "a cover page out of place; " + context);
      continue;
    }
    if (n >= covers + pad_pages) {
      CHECK(page.kind == added[n - covers - pad_pages], "an added page out of order; " + context);
      continue;
    }
    const std::size_t pad_page = n - covers;
    const sheet::Direction direction = !between ? sheet::Direction::kEither
                                       : pad_page < plan.first_way
                                           ? sheet::Direction::kFirstToSecond
                                           : sheet::Direction::kSecondToFirst;
    CHECK(page.kind == sheet::PageKind::kPad && page.pad_page == pad_page &&
              page.direction == direction && page.first_group == pad_page * sheet::kGroupsPerPage &&
              page.group_count == std::min(sheet::kGroupsPerPage, groups - page.first_group),
          "pad page " + std::to_string(pad_page) + " holds the wrong groups; " + context);
    std::size_t next = page.first_group;
    const std::vector<sheet::PadLine> lines = sheet::LinesOf(page);
    CHECK(lines.size() <= sheet::kLinesPerPage, "too many lines; " + context);
    for (const sheet::PadLine& line : lines) {
      CHECK(line.first_group == next && line.number == next / otpad::kLineGroups + 1 &&
                line.group_count >= 1 && line.group_count <= otpad::kLineGroups,
            "a line out of place; " + context);
      next += line.group_count;
    }
    CHECK(next == page.first_group + page.group_count, "lines that miss groups; " + context);
  }
}

void CheckSharedIdentifier(std::string_view symbols, const std::string& context) {
  constexpr std::size_t kPageSymbols = sheet::kGroupsPerPage * otpad::kGroupSymbols;
  std::vector<std::string_view> identifiers;
  for (std::size_t start = 0; start < symbols.size(); start += kPageSymbols) {
    identifiers.push_back(symbols.substr(start, otpad::kGroupSymbols));
  }
  std::optional<sheet::SharedIdentifier> expected;
  for (std::size_t j = 0; j < identifiers.size() && !expected; ++j) {
    for (std::size_t i = 0; i < j && !expected; ++i) {
      if (identifiers[i] == identifiers[j]) {
        expected = sheet::SharedIdentifier{i + 1, j + 1, std::string(identifiers[j])};
      }
    }
  }
  const std::optional<sheet::SharedIdentifier> found = sheet::FindSharedIdentifier(symbols);
  CHECK(found.has_value() == expected.has_value(),
        "a shared identifier missed or made up; " + context);
  if (!found) return;
  CHECK(found->first_page == expected->first_page && found->second_page == expected->second_page &&
            found->identifier == expected->identifier,
        "pages " + std::to_string(found->first_page) + " and " +
            std::to_string(found->second_page) + ", not " + std::to_string(expected->first_page) +
            " and " + std::to_string(expected->second_page) + "; " + context);
}

void CheckCreationDate(const std::string& epoch) {
  const std::optional<std::string> date = sheet::CreationDate(epoch);
  bool digits = !epoch.empty();
  for (const char c : epoch) digits = digits && c >= '0' && c <= '9';
  if (!date) {
    // Only too large a number of digits may be refused.
    if (digits && epoch.size() <= 11) {
      CHECK(std::stoll(epoch) > 253'402'300'799, "whole seconds refused: " + Escaped(epoch));
    }
    return;
  }
  CHECK(digits, "a date from " + Escaped(epoch));
  std::tm tm{};
  const char* end = strptime(date->c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm);
  CHECK(end != nullptr && *end == '\0' && date->size() == 20, "a date of no form: " + *date);
  CHECK(static_cast<long long>(timegm(&tm)) == std::stoll(epoch),
        Escaped(epoch) + " gave the date " + *date);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty()) return 0;
  const std::size_t count = static_cast<unsigned char>(input.front()) & 0x0FU;
  input.remove_prefix(1);
  const std::vector<std::string> args = TakeArguments(input, count);
  const std::string_view text = input;
  const std::string context = Describe(args, text);

  const sheet::ParsedOptions parsed = Parse(args);
  const sheet::ParsedOptions again = Parse(args);
  CHECK(parsed.action == again.action && parsed.error == again.error &&
            parsed.options.copies == again.options.copies &&
            parsed.options.title == again.options.title,
        "two parses differ; " + context);
  for (const std::string& arg : args) CheckCreationDate(arg);
  sheet::Options options;
  switch (parsed.action) {
    case sheet::Action::kRejected:
      CheckRefusal(parsed.error, context);
      break;
    case sheet::Action::kRun:
      CHECK(parsed.error.empty(), "an error with a run: " + parsed.error + "; " + context);
      CheckOptions(parsed.options, args, context);
      options = parsed.options;
      break;
    case sheet::Action::kHelp:
    case sheet::Action::kVersion:
      CHECK(parsed.error.empty(), "an error with --help: " + parsed.error + "; " + context);
      break;
  }

  const sheet::PadRead pad = sheet::ReadPad(text);
  CheckPad(pad, text, context);
  CheckPieces(text, context);
  if (!pad.error.empty()) return 0;
  const std::size_t groups = pad.symbols.size() / otpad::kGroupSymbols;
  const bool between = !options.between[0].empty() && groups >= sheet::kBetweenGroups;
  CheckPlan(sheet::PlanSheet(groups, options.copies, options.extras, between), groups, options,
            context);
  CheckSharedIdentifier(pad.symbols, context);
  return 0;
}

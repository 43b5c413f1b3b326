// SPDX-License-Identifier: MIT
#include "sheet/options.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/hex_text.h"
#include "platform/quote.h"
#include "platform/unicode.h"
#include "platform/utf8.h"
#include "sheet/sheet_texts.h"

namespace otpad::sheet {
namespace {

enum OptionId : int {
  kCopies = 1000,
  kTitle,
  kBetween,
  kPaper,
  kTable,
  kDice,
  kWorksheet,
  kForms,
  kHelpId,
  kVersionId,
};

constexpr std::array<option, 11> kLongOptions = {{
    {"copies", required_argument, nullptr, kCopies},
    {"title", required_argument, nullptr, kTitle},
    {"between", required_argument, nullptr, kBetween},
    {"paper", required_argument, nullptr, kPaper},
    {"table", no_argument, nullptr, kTable},
    {"dice", no_argument, nullptr, kDice},
    {"worksheet", no_argument, nullptr, kWorksheet},
    {"forms", required_argument, nullptr, kForms},
    {"help", no_argument, nullptr, kHelpId},
    {"version", no_argument, nullptr, kVersionId},
    {nullptr, 0, nullptr, 0},
}};

// A title is printed on one line of every page in a proportional font: this many characters
// still fit at a size that reads well.
constexpr std::size_t kMaxTitleCharacters = 60;

ParsedOptions Reject(std::string error) {
  ParsedOptions parsed;
  parsed.action = Action::kRejected;
  parsed.error = std::move(error);
  return parsed;
}

// Whole decimal numbers only, from 1 to `most`: "2", not "+2", "2x", "0x2" or " 2".
bool ParseCount(std::string_view text, int most, int& count) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return false;
  if (value < 1 || value > most) return false;
  count = value;
  return true;
}

// The empty string when a title, or a name of --between (`option` says which), can be printed
// as it is, else why not, after the option's name. A character that shows nothing but turns or
// hides the text around it would make the printed words differ from what the user sees typed,
// and U+202E would also turn the PDF's /Title.
std::string CheckWords(std::string_view option, std::string_view title) {
  const std::string name(option);
  std::size_t characters = 0;
  while (!title.empty()) {
    const utf8::Char c = utf8::DecodeFirst(title);
    if (!c.valid) return name + std::string(texts::kWordsNotUtf8);
    // A mark first has nothing to combine with: it would be drawn on a dotted circle.
    if (characters == 0 && unicode::IsMark(c.code_point)) {
      return name + std::string(texts::kWordsBegin) + CodePointText(c.code_point) +
             std::string(texts::kTitleMark);
    }
    if (c.code_point < 0x20 || (c.code_point >= 0x7F && c.code_point < 0xA0)) {
      return name + std::string(texts::kWordsControl);
    }
    if (unicode::IsFormat(c.code_point)) {
      return name + std::string(texts::kWordsHold) + CodePointText(c.code_point) +
             std::string(texts::kTitleFormat);
    }
    if (c.code_point == 0x2028 || c.code_point == 0x2029) {
      return name + std::string(texts::kWordsHold) + CodePointText(c.code_point) +
             std::string(texts::kTitleSeparator);
    }
    ++characters;
    title.remove_prefix(c.length);
  }
  if (characters > kMaxTitleCharacters) return name + std::string(texts::kWordsTooLong);
  return "";
}

bool ParsePaper(std::string_view text, Paper& paper) {
  if (text == "a4") {
    paper = Paper::kA4;
  } else if (text == "letter") {
    paper = Paper::kLetter;
  } else {
    return false;
  }
  return true;
}

// A title of blanks only would head every page with nothing: it counts as no title. `title`
// has passed CheckWords.
bool IsBlank(std::string_view title) {
  while (!title.empty()) {
    const utf8::Char c = utf8::DecodeFirst(title);
    if (!unicode::IsSpaceSeparator(c.code_point)) return false;
    title.remove_prefix(c.length);
  }
  return true;
}

// The two names of --between into `names`, its value and the argument after it, which getopt has
// not looked at, and which it then moves past; or why they are refused.
std::string ReadBetween(int argc, char** argv, std::array<std::string, 2>& names) {
  if (optind >= argc || std::string_view(argv[optind]).starts_with("-")) {
    return std::string(texts::kBetweenTwoNames);
  }
  names = {optarg, argv[optind++]};
  for (const std::string& name : names) {
    if (std::string why = CheckWords("--between", name); !why.empty()) return why;
    if (IsBlank(name)) return std::string(texts::kBetweenBlank);
  }
  if (names[0] == names[1]) return std::string(texts::kBetweenSame);
  return "";
}

// The option as it is documented: "--copies".
std::string NameOf(int id) {
  for (const option& known : kLongOptions) {
    if (known.name != nullptr && known.val == id) return "--" + std::string(known.name);
  }
  return "?";
}

// The long options whose names begin with `name`, as they are documented.
std::vector<std::string> LongOptionsStartingWith(std::string_view name) {
  std::vector<std::string> found;
  for (const option& known : kLongOptions) {
    if (known.name != nullptr && std::string_view(known.name).starts_with(name)) {
      found.push_back("--" + std::string(known.name));
    }
  }
  return found;
}

// Why getopt_long refused `arg`, the argument it was reading. It sets optopt to the option's value
// for a switch given a value, to the letter for an unknown short option, and to 0 for an unknown
// or ambiguous long one.
std::string Unrecognized(int id, std::string_view arg) {
  if (id >= kCopies) return NameOf(id) + std::string(texts::kTakesNoValue);
  std::string_view written = arg.substr(0, arg.find('='));
  if (written.starts_with("--")) {
    const std::string_view name = written.substr(2);
    if (LongOptionsStartingWith(name).size() > 1) {
      return std::string(texts::kAmbiguousOption) + Quoted(written);
    }
    return std::string(texts::kUnknownOption) + Quoted(written);
  }
  if (!arg.starts_with('-')) {
    const std::array<char, 2> letter = {'-', static_cast<char>(id)};
    return std::string(texts::kUnknownOption) + Quoted({letter.data(), letter.size()});
  }
  // There are no short options: one dash is a long option typed as otpad's are, as in -copies.
  // getopt_long reads its first letter as a short option; the message names the whole word.
  if (written.size() < 2) written = arg;
  std::string text = std::string(texts::kUnknownOption) + Quoted(written);
  const std::vector<std::string> meant = LongOptionsStartingWith(written.substr(1));
  if (!meant.empty()) {
    text += texts::kTwoDashes;
    for (std::size_t i = 0; i < meant.size(); ++i) {
      if (i > 0) text += i + 1 == meant.size() ? " or " : ", ";
      text += meant[i];
    }
    text += ')';
  }
  return text;
}

// Takes the option `id`, one that sets something, into `options`; or says why its value is
// refused.
std::string Take(int id, int argc, char** argv, Options& options) {
  switch (id) {
    case kCopies:
      if (!ParseCount(optarg, kMaxCopies, options.copies)) {
        return std::string(texts::kBadCopies) + Quoted(optarg);
      }
      break;
    case kTitle:
      if (std::string why = CheckWords("--title", optarg); !why.empty()) return why;
      options.title = IsBlank(optarg) ? "" : optarg;
      break;
    case kBetween:
      return ReadBetween(argc, argv, options.between);
    case kPaper:
      if (!ParsePaper(optarg, options.paper)) return std::string(texts::kBadPaper) + Quoted(optarg);
      break;
    case kTable:
      options.extras.table = true;
      break;
    case kDice:
      options.extras.dice = true;
      break;
    case kWorksheet:
      options.extras.forms = std::max(options.extras.forms, 1);
      break;
    case kForms:
      if (!ParseCount(optarg, kMaxForms, options.extras.forms)) {
        return std::string(texts::kBadForms) + Quoted(optarg);
      }
      break;
    default:
      break;
  }
  return "";
}

}  // namespace

bool ShowsAsItself(std::string_view text) {
  for (std::string_view rest = text; !rest.empty();) {
    const utf8::Char c = utf8::DecodeFirst(rest);
    if (!c.valid || !(unicode::IsPrint(c.code_point) || unicode::IsSpaceSeparator(c.code_point))) {
      return false;
    }
    rest.remove_prefix(c.length);
  }
  return true;
}

// Built by appending: GCC 12 warns wrongly (-Wrestrict) about "'" + std::string at -O2.
std::string Quoted(std::string_view text) {
  if (!ShowsAsItself(text)) return Quote(text);
  std::string quoted(1, '\'');
  quoted += text;
  quoted += '\'';
  return quoted;
}

std::optional<std::string> CreationDate(std::string_view epoch) {
  // 9999-12-31T23:59:59Z: the date has four digits for the year.
  constexpr std::int64_t kLastSecond = 253'402'300'799;
  std::int64_t seconds = 0;
  const auto [end, error] = std::from_chars(epoch.data(), epoch.data() + epoch.size(), seconds);
  // from_chars takes a minus sign, and "-0" is 0.
  if (epoch.empty() || epoch.front() == '-' || error != std::errc() ||
      end != epoch.data() + epoch.size() || seconds > kLastSecond) {
    return std::nullopt;
  }
  const auto time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  if (gmtime_r(&time, &utc) == nullptr) return std::nullopt;
  std::array<char, 32> text{};
  const std::size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &utc);
  if (length == 0) return std::nullopt;
  return std::string(text.data(), length);
}

ParsedOptions ParseOptions(int argc, char** argv) {
  ParsedOptions parsed;
  optind = 0;  // glibc: 0 starts a fresh scan
  opterr = 0;  // the messages are this program's own, one line each
  // '+' stops at the first argument that is not an option instead of permuting argv, so that
  // argv[optind - 1] is the option just read; ':' reports a missing value as ':'.
  static constexpr const char* kShortOptions = "+:";
  bool copies_given = false;
  for (;;) {
    // The argument this call reads: getopt_long leaves optind on it while it reads the letters
    // of a word with one dash, and moves past it otherwise.
    const int at = std::max(optind, 1);
    const int id = getopt_long(argc, argv, kShortOptions, kLongOptions.data(), nullptr);
    if (id == -1) break;
    switch (id) {
      case kHelpId:
        parsed.action = Action::kHelp;
        return parsed;
      case kVersionId:
        parsed.action = Action::kVersion;
        return parsed;
      case ':':
        return Reject(NameOf(optopt) + std::string(texts::kNeedsValue));
      default:
        if (id < kCopies) return Reject(Unrecognized(optopt, at < argc ? argv[at] : ""));
        if (std::string why = Take(id, argc, argv, parsed.options); !why.empty())
          return Reject(why);
        copies_given = copies_given || id == kCopies;
    }
  }
  if (optind < argc) {
    return Reject(std::string(texts::kUnexpectedArgument) + Quoted(argv[optind]) +
                  std::string(texts::kPadOnStdin));
  }
  // A pad between two is theirs: one copy each, and no more, which would be a copy of a key.
  if (!parsed.options.between[0].empty() && copies_given && parsed.options.copies != 2) {
    return Reject(std::string(texts::kBetweenCopies));
  }
  return parsed;
}

}  // namespace otpad::sheet

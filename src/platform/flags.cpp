// SPDX-License-Identifier: MIT
#include "platform/flags.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>

#include "platform/quote.h"

namespace otpad::flags {
namespace {

// Turns a table of option specs and an argument list into typed values, and renders the same table
// as usage text. Parse runs a Parser, which first loads the defaults through Convert and then
// takes one option per Step until a step yields an outcome. The steps share next_, the position in
// the arguments, and write into a vector whose slots match the specs by index. Rejections and help
// build on UsageText, and through it OptionListText, and reach the caller's sink as one string.
constexpr std::uint64_t kMaxMagnitude = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int64_t>::max();
// One more than kMaxPositive, since int64 reaches one step further below zero: 9223372036854775808
// is in range with a minus sign and out of range without.
constexpr std::uint64_t kMaxNegative = kMaxPositive + 1;

// Letters of either case count from 10 up to 35, whatever the base; the caller must still compare
// the result with its base.
std::optional<unsigned> DigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A' + 10);
  return std::nullopt;
}

// An '_' must follow a digit or the base prefix and be followed by a digit. `digits` is the text
// after the sign and prefix; it holds only digits and underscores by the time this is asked.
bool UnderscoresOk(std::string_view digits, bool has_prefix) {
  // A base prefix stands in for a preceding digit, so "0x_1" passes while "_1" does not. "1__2"
  // fails at the second underscore, and "1_" at the final check.
  bool after_digit = has_prefix;
  bool after_underscore = false;
  for (char c : digits) {
    if (c == '_') {
      if (!after_digit) return false;
      after_digit = false;
      after_underscore = true;
    } else {
      after_digit = true;
      after_underscore = false;
    }
  }
  return !after_underscore;
}

// The empty word for a bool makes the option list show the name alone, as such an option needs no
// argument.
std::string_view KindWord(Kind kind) {
  switch (kind) {
    case Kind::kBool:
      return "";
    case Kind::kInt:
      return "int";
    case Kind::kString:
      return "string";
  }
  return "";
}

// The default text that OptionListText leaves unmentioned for each kind.
std::string_view ZeroText(Kind kind) {
  switch (kind) {
    case Kind::kBool:
      return "false";
    case Kind::kInt:
      return "0";
    case Kind::kString:
      return "";
  }
  return "";
}

// Continuation lines get the same indent that OptionListText puts before help text on a line of
// its own, so multi-line help stays aligned.
std::string ReplaceNewlines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n') {
      out += "\n    \t";
    } else {
      out += c;
    }
  }
  return out;
}

// Sets `value` from `text` by the conversion of `kind`; on failure `value` is left as it was.
ConvError Convert(Kind kind, std::string_view text, Value& value) {
  switch (kind) {
    case Kind::kBool: {
      BoolResult r = ParseBool(text);
      if (r.error == ConvError::kNone) value.boolean = r.value;
      return r.error;
    }
    case Kind::kInt: {
      IntResult r = ParseInt(text);
      if (r.error == ConvError::kNone) value.integer = r.value;
      return r.error;
    }
    case Kind::kString:
      // Any text is a valid string, so this case cannot fail. The view is stored as it is, which
      // ties the value to the storage behind `text`.
      value.text = text;
      return ConvError::kNone;
  }
  return ConvError::kParse;
}

class Parser {
 public:
  Parser(std::span<const Spec> specs, std::span<const std::string_view> args,
         std::string_view program_name, const Sink& sink)
      : specs_(specs), args_(args), program_name_(program_name), sink_(sink) {}

  ParseResult Run() {
    ParseResult result{Outcome::kOk, {}};
    result.values.resize(specs_.size());
    for (std::size_t i = 0; i < specs_.size(); ++i) {
      // The result is not checked: a default that does not convert leaves the zero or false that
      // Value starts with.
      Convert(specs_[i].kind, specs_[i].default_text, result.values[i]);
    }
    while (true) {
      std::optional<Outcome> end = Step(result.values);
      if (end) {
        result.outcome = *end;
        return result;
      }
    }
  }

 private:
  // One option; returns the outcome when parsing ends with this step.
  std::optional<Outcome> Step(std::vector<Value>& values) {
    if (next_ >= args_.size()) return Outcome::kOk;
    const std::string_view arg = args_[next_];
    // An empty argument, a lone "-" or a plain word ends parsing without being consumed. The size
    // test also makes reading arg[1] below valid.
    if (arg.size() < 2 || arg[0] != '-') return Outcome::kOk;
    std::size_t dashes = 1;
    if (arg[1] == '-') {
      if (arg.size() == 2) {
        ++next_;
        return Outcome::kOk;
      }
      dashes = 2;
    }
    std::string_view name = arg.substr(dashes);
    // One or two dashes mean the same, but "---x", "-=x" and "--=x" have no usable name.
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return Reject("bad flag syntax: " + std::string(arg));
    }
    ++next_;

    std::optional<std::string_view> attached;
    // Only the first '=' splits, so "-a=b=c" gives the name "a" and the value "b=c". "-a="
    // attaches an empty value, which is different from attaching none.
    if (std::size_t eq = name.find('=', 1); eq != std::string_view::npos) {
      attached = name.substr(eq + 1);
      name = name.substr(0, eq);
    }

    // If two specs share a name, the first in the table receives the value.
    const auto found = std::find_if(specs_.begin(), specs_.end(),
                                    [name](const Spec& spec) { return spec.name == name; });
    if (found == specs_.end()) {
      // Looked up only after the table, so a spec named "help" or "h" takes precedence over the
      // built-in usage text.
      if (name == "help" || name == "h") {
        WriteUsage(specs_, program_name_, sink_);
        return Outcome::kHelp;
      }
      return Reject("flag provided but not defined: -" + std::string(name));
    }
    const Spec& spec = *found;
    Value& value = values[static_cast<std::size_t>(found - specs_.begin())];

    if (spec.kind == Kind::kBool) {
      // A bool never takes the next argument as its value: in "-v false" v becomes true, and
      // "false" then ends parsing as a plain word. Setting it to false needs "-v=false".
      if (!attached) {
        value.boolean = true;
        return std::nullopt;
      }
      ConvError error = Convert(spec.kind, *attached, value);
      if (error != ConvError::kNone) {
        return Reject("invalid boolean value " + Quote(*attached) + " for -" + std::string(name) +
                      ": " + std::string(ReasonText(error)));
      }
      return std::nullopt;
    }

    if (!attached) {
      if (next_ >= args_.size()) {
        return Reject("flag needs an argument: -" + std::string(name));
      }
      // The next argument is taken whatever it looks like, so "-n -5" yields -5 and even "--"
      // would be consumed as a value.
      attached = args_[next_++];
    }
    ConvError error = Convert(spec.kind, *attached, value);
    if (error != ConvError::kNone) {
      return Reject("invalid value " + Quote(*attached) + " for flag -" + std::string(name) + ": " +
                    std::string(ReasonText(error)));
    }
    return std::nullopt;
  }

  // Joins the message and the usage before the single sink call, and returns the outcome so that
  // Step can end parsing in one statement.
  Outcome Reject(std::string message) {
    message += '\n';
    message += UsageText(specs_, program_name_);
    sink_(message);
    return Outcome::kRejected;
  }

  std::span<const Spec> specs_;
  std::span<const std::string_view> args_;
  std::string_view program_name_;
  // Held by reference, so the sink must outlive the parser; Parse's parser lives only for the
  // length of that call.
  const Sink& sink_;
  // Index of the first argument not yet consumed; it only moves forward.
  std::size_t next_ = 0;
};

}  // namespace

IntResult ParseInt(std::string_view text) {
  const IntResult parse_error{0, ConvError::kParse};
  const IntResult range_error{0, ConvError::kRange};

  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return parse_error;

  unsigned base = 10;
  bool has_prefix = false;
  if (text[0] == '0') {
    base = 8;  // without a prefix the leading '0' is itself an octal digit
    // A prefix counts only with something after it. "0x" therefore stays base 8 and fails at 'x',
    // while "012" keeps its zero and gives 10.
    if (text.size() >= 3) {
      has_prefix = true;
      switch (text[1]) {
        case 'x':
        case 'X':
          base = 16;
          break;
        case 'b':
        case 'B':
          base = 2;
          break;
        case 'o':
        case 'O':
          break;
        default:
          has_prefix = false;
      }
    }
    if (has_prefix) text.remove_prefix(2);
  }

  std::uint64_t magnitude = 0;
  for (char c : text) {
    if (c == '_') continue;
    const std::optional<unsigned> digit = DigitValue(c);
    if (!digit || *digit >= base) return parse_error;
    // Tests before multiplying, so the unsigned value never wraps. In base 10, 1844674407370955161
    // may still take a 5, reaching the uint64 maximum, but a 6 lowers the bound to
    // 1844674407370955160 and is out of range. This returns at once, so an invalid character
    // further on goes unnoticed.
    if (magnitude > (kMaxMagnitude - *digit) / base) return range_error;
    magnitude = magnitude * base + *digit;
  }
  // The loop skipped underscores, so their placement is checked here: "0x_" got through it with
  // magnitude 0 and is rejected now.
  if (!UnderscoresOk(text, has_prefix)) return parse_error;

  if (negative) {
    if (magnitude > kMaxNegative) return range_error;
    // Negating in unsigned arithmetic reaches the int64 minimum without signed overflow.
    return {static_cast<std::int64_t>(~magnitude + 1), ConvError::kNone};
  }
  if (magnitude > kMaxPositive) return range_error;
  return {static_cast<std::int64_t>(magnitude), ConvError::kNone};
}

// Matches whole strings exactly, so mixed forms such as "tRUE" or an empty text are parse errors.
BoolResult ParseBool(std::string_view text) {
  if (text == "1" || text == "t" || text == "T" || text == "TRUE" || text == "true" ||
      text == "True") {
    return {true, ConvError::kNone};
  }
  if (text == "0" || text == "f" || text == "F" || text == "FALSE" || text == "false" ||
      text == "False") {
    return {false, ConvError::kNone};
  }
  return {false, ConvError::kParse};
}

std::string_view ReasonText(ConvError error) {
  switch (error) {
    case ConvError::kNone:
      return "";
    case ConvError::kParse:
      return "parse error";
    case ConvError::kRange:
      return "value out of range";
  }
  return "";
}

ParseResult Parse(std::span<const Spec> specs, std::span<const std::string_view> args,
                  std::string_view program_name, const Sink& sink) {
  return Parser(specs, args, program_name, sink).Run();
}

std::string OptionListText(std::span<const Spec> specs) {
  std::vector<const Spec*> sorted;
  sorted.reserve(specs.size());
  for (const Spec& spec : specs) sorted.push_back(&spec);
  // By name, and options of one name in the table's order: what a stable sort gives, without
  // std::stable_sort, whose buffer comes from the deprecated std::get_temporary_buffer (clang
  // warns of it inside libstdc++).
  std::sort(sorted.begin(), sorted.end(), [](const Spec* a, const Spec* b) {
    if (a->name != b->name) return a->name < b->name;
    // The pointers all lead into one contiguous span, so address order is table order.
    return std::less<const Spec*>()(a, b);
  });

  std::string list;
  for (const Spec* spec : sorted) {
    const std::size_t entry = list.size();
    list += "  -";
    list += spec->name;
    if (std::string_view word = KindWord(spec->kind); !word.empty()) {
      list += ' ';
      list += word;
    }
    // Help follows on the same line only if the entry so far is at most four characters: "  -v"
    // for a one-letter bool fits, "  -n int" with eight does not.
    list += list.size() - entry <= 4 ? "\t" : "\n    \t";
    list += ReplaceNewlines(spec->help);
    // Compares the text, not the converted value: an int default of "0" is omitted, while "00"
    // would be listed.
    if (spec->default_text != ZeroText(spec->kind)) {
      list += " (default ";
      list +=
          spec->kind == Kind::kString ? Quote(spec->default_text) : std::string(spec->default_text);
      list += ')';
    }
    list += '\n';
  }
  return list;
}

std::string UsageText(std::span<const Spec> specs, std::string_view program_name) {
  return "Usage of " + std::string(program_name) + ":\n" + OptionListText(specs);
}

void WriteOptionList(std::span<const Spec> specs, const Sink& sink) { sink(OptionListText(specs)); }

void WriteUsage(std::span<const Spec> specs, std::string_view program_name, const Sink& sink) {
  sink(UsageText(specs, program_name));
}

}  // namespace otpad::flags

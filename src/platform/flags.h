// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace otpad::flags {

// A small command-line option set, driven by one table of option specs. Its syntax, messages,
// usage layout and exit statuses are part of the program's interface and must not drift.

enum class Kind { kBool, kInt, kString };

struct Spec {
  std::string_view name;  // matched exactly: case-sensitive, no abbreviation
  Kind kind;
  std::string_view default_text;  // "false", "200", "" ...; the parsed default and the list entry
  std::string_view help;
};

// The value of one option; only the member for its kind is meaningful. A text is a view into the
// argument or the option table's default it came from, never a copy: an argument may be 128 KiB.
struct Value {
  bool boolean = false;
  std::int64_t integer = 0;
  std::string_view text;
};

// Where the parser's messages and the usage text go: each call is one whole write.
using Sink = std::function<void(std::string_view)>;

enum class Outcome {
  kOk,        // parsing ended normally; values hold the result
  kHelp,      // -h / -help: the usage text has been written to the sink
  kRejected,  // a message line and the usage text have been written to the sink
};

struct ParseResult {
  Outcome outcome;
  std::vector<Value> values;  // one per spec, in the order of the specs
};

// Parses `args` (the arguments after the program name) against `specs`. Values start at the
// specs' defaults; each occurrence replaces the value, so the last one counts. The texts of the
// values point into `args` and `specs`, which must outlive them. Parsing stops at
// "--", at a lone "-", and at the first argument that does not start with '-'; what follows is
// ignored. `program_name` appears only in the usage header.
ParseResult Parse(std::span<const Spec> specs, std::span<const std::string_view> args,
                  std::string_view program_name, const Sink& sink);

// The option list: one entry per option, sorted by name.
std::string OptionListText(std::span<const Spec> specs);
// "Usage of <program_name>:\n" and then the option list.
std::string UsageText(std::span<const Spec> specs, std::string_view program_name);

// Each text as one call of the sink, so that it is one write, whole or not at all: memory running
// out while it is put together leaves nothing of it written. A rejection is its message and the
// usage, in one call too.
void WriteOptionList(std::span<const Spec> specs, const Sink& sink);
void WriteUsage(std::span<const Spec> specs, std::string_view program_name, const Sink& sink);

// The value conversions, exposed for tests.
enum class ConvError { kNone, kParse, kRange };
struct IntResult {
  std::int64_t value;
  ConvError error;
};
struct BoolResult {
  bool value;
  ConvError error;
};
// Signed 64-bit integer with an optional sign, base prefix (0x, 0b, 0o, or a leading 0 for
// octal) and '_' separators between digits.
IntResult ParseInt(std::string_view text);
// The twelve forms 1 t T TRUE true True and 0 f F FALSE false False.
BoolResult ParseBool(std::string_view text);
// "parse error" or "value out of range".
std::string_view ReasonText(ConvError error);

}  // namespace otpad::flags

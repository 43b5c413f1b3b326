// SPDX-License-Identifier: MIT
#pragma once

// The strict reading of pad text, for the programs that must not take anything else for a pad:
// otpad-sheet, which prints it, and the tools, which test it. otpad itself reads leniently
// (TextToNums) and never links this.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pad_definitions/pad_layout.h"

namespace otpad {

// How the groups of a pad may be separated.
enum class PadRule {
  // By any runs of spaces and line feeds, before the first group and after the last too.
  kLoose,
  // Exactly as otpad prints them: each group is followed by kGroupSeparator, the kLineGroups-th of
  // a line by kLineSeparator instead, and a line of fewer groups ends with its space and then a
  // line feed (or the end of the input). Empty lines are allowed, since otpad prints one after a
  // pad whose last line is full; a space anywhere else is not.
  kExact,
};

struct PadReading {
  PadRule rule = PadRule::kExact;
  // A group after this many is a fault.
  std::uint64_t most_groups = std::numeric_limits<std::uint64_t>::max();
  // Whether a text without a single group is a fault.
  bool needs_a_group = false;
};

// The first fault of a text: where it is (both counted from 1, columns in characters), and what was
// found there.
struct PadFault {
  std::uint64_t line;
  std::uint64_t column;
  std::string what;
  bool too_many_groups = false;  // a group after PadReading::most_groups
};

// "line 3, column 7: " and what was found.
std::string PadFaultText(const PadFault& fault);

// The groups read: the values of their symbols, kGroupSymbols a group, and, under the exact rule,
// each group's place in its line (0 to kLineGroups - 1).
struct PadGroups {
  std::vector<std::uint8_t> values;
  std::vector<std::uint8_t> places;
};

// Reads pad text in pieces, however it is cut: groups of exactly kGroupSymbols symbols (A-Z, 0-9)
// separated by the rule. Anything else refuses the text at its first fault: a character that is
// neither a symbol nor a separator (lower case, tabs and carriage returns included), a group of
// another length, a separator the rule does not allow where it stands, more groups than allowed,
// or no group where one is needed. Nothing is dropped or repaired.
//
// Every character before a fault is ASCII, so columns count bytes up to the fault; the character
// at the fault is decoded as UTF-8 to be named. A fault names its place and what is wrong there,
// never the pad's symbols, which are key material.
class PadReader {
 public:
  explicit PadReader(const PadReading& reading);

  // Reads the next piece, appending each group to `groups` as soon as its last symbol is read.
  // Returns false once the text has a fault, after which what was appended means nothing and
  // Finish says what the fault is. The character at a fault can go on into the next piece
  // (WantsMore): a caller that has it can feed it too, and only that character's bytes are used.
  bool Feed(std::string_view piece, PadGroups& groups);

  // Whether the character at the fault may go on in the next piece.
  bool WantsMore() const { return naming_; }

  // The end of the text, after its last piece: the text's first fault, if it has one.
  std::optional<PadFault> Finish();

  // Where the next character would stand.
  std::uint64_t line() const { return line_; }
  std::uint64_t column() const { return column_; }

  // The symbols of the group being read so far, 0 between groups. A group is appended once it
  // has kGroupSymbols of them, and is refused at its end if it turns out longer.
  std::uint64_t open_group_length() const { return group_length_; }

 private:
  // What EndGroup is given at the end of the text instead of the separator after the group.
  static constexpr int kEnd = -1;

  template <PadRule kRule>
  std::size_t TakeWholeGroups(const unsigned char* bytes, std::size_t size, PadGroups& groups);
  bool Take(unsigned char byte, PadGroups& groups);
  bool TakeSymbol(std::uint8_t value, PadGroups& groups);
  bool TakeSeparator(char separator);
  bool BeginGroup();
  bool EndGroup(int after);
  bool Refuse(std::uint64_t line, std::uint64_t column, std::string what);
  void TakeFaultBytes(std::string_view bytes);

  PadReading reading_;
  std::uint64_t line_ = 1;
  std::uint64_t column_ = 1;
  std::uint64_t groups_ = 0;       // begun so far
  std::uint64_t line_groups_ = 0;  // begun on this line
  // The group being read: how many symbols it has so far (0 between groups), where it began, its
  // place in its line and the values of its first kGroupSymbols symbols.
  std::uint64_t group_length_ = 0;
  std::uint64_t group_line_ = 0;
  std::uint64_t group_column_ = 0;
  std::uint64_t group_place_ = 0;
  std::array<std::uint8_t, kGroupSymbols> group_{};
  std::optional<PadFault> fault_;
  // While naming_, the fault is a character that is not ASCII, whose bytes have come as far as
  // fault_bytes_.
  bool naming_ = false;
  std::string fault_bytes_;
};

}  // namespace otpad

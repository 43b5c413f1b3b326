// SPDX-License-Identifier: MIT
#include "sheet/pad_reader.h"

#include <cstdint>
#include <string>
#include <utility>

#include "platform/hex_text.h"
#include "platform/utf8.h"

namespace otpad::sheet {
namespace {

bool IsSymbol(char32_t c) { return c < kSymbolValue.size() && kSymbolValue[c] != kNotSymbol; }

// The character as the message names it. Only printable ASCII is shown as itself: anything
// else could be invisible or reorder the terminal's line.
std::string Describe(const utf8::Char& c) {
  if (!c.valid) return "the byte 0x" + HexText(c.code_point, 2) + ", which is not UTF-8,";
  if (c.code_point == '\t') return "a tab";
  if (c.code_point == '\r') return "a carriage return";
  if (c.code_point > 0x20 && c.code_point < 0x7F) {
    return std::string("'") + static_cast<char>(c.code_point) + "'";
  }
  return CodePointText(c.code_point, c.code_point > 0xFFFF ? 6 : 4);
}

std::string NotASymbol(const utf8::Char& c) {
  std::string text = Describe(c) + " is not one of the pad's symbols A-Z and 0-9";
  if (c.code_point >= 'a' && c.code_point <= 'z' && c.valid) text += " (a pad is in capitals)";
  if (c.code_point == '\r' && c.valid) text += " (a pad has Unix line ends)";
  return text;
}

// A group is shown up to this many symbols, so that a run of a million stays one line.
constexpr std::size_t kShownSymbols = 12;

std::string WrongLength(std::string_view group, std::size_t length) {
  std::string shown(group.substr(0, kShownSymbols));
  if (length > kShownSymbols) shown += "...";
  return "the group '" + shown + "' has " + std::to_string(length) +
         (length == 1 ? " symbol" : " symbols") + ", not 5";
}

PadRead Refuse(std::string error, std::size_t line, std::size_t column) {
  return PadRead{"", std::move(error), line, column};
}

// Where the reading is: the position of the next character, and the group being read.
struct Scan {
  std::string symbols;
  std::size_t line = 1;
  std::size_t column = 1;
  std::size_t groups = 0;
  std::size_t group_line = 0;
  std::size_t group_column = 0;
  std::size_t group_length = 0;  // 0: between groups
  std::string shown;             // the front of the group, for a message about its length
};

// Ends the group being read, if any; the reason to refuse it, or "".
std::string EndGroup(Scan& scan) {
  if (scan.group_length != 0 && scan.group_length != kGroupSymbols) {
    return WrongLength(scan.shown, scan.group_length);
  }
  scan.group_length = 0;
  return "";
}

// Takes one symbol; the reason to refuse the pad, or "".
std::string AddSymbol(Scan& scan, char symbol) {
  if (scan.group_length == 0) {
    if (scan.groups == kMaxGroups) {
      return "more than " + std::to_string(kMaxGroups) +
             " groups: a sheet takes at most that many (1000 pages a copy); split the pad";
    }
    ++scan.groups;
    scan.group_line = scan.line;
    scan.group_column = scan.column;
    scan.shown.clear();
  }
  ++scan.group_length;
  if (scan.shown.size() < kShownSymbols) scan.shown += symbol;
  if (scan.group_length <= kGroupSymbols) scan.symbols += symbol;
  return "";
}

}  // namespace

PadRead ReadPad(std::string_view text) {
  Scan scan;
  while (!text.empty()) {
    const utf8::Char c = utf8::DecodeFirst(text);
    const bool separator = c.valid && (c.code_point == ' ' || c.code_point == '\n');
    if (separator) {
      if (std::string error = EndGroup(scan); !error.empty()) {
        return Refuse(std::move(error), scan.group_line, scan.group_column);
      }
    } else if (c.valid && IsSymbol(c.code_point)) {
      if (std::string error = AddSymbol(scan, static_cast<char>(c.code_point)); !error.empty()) {
        return Refuse(std::move(error), scan.line, scan.column);
      }
    } else {
      return Refuse(NotASymbol(c), scan.line, scan.column);
    }
    if (separator && c.code_point == '\n') {
      ++scan.line;
      scan.column = 1;
    } else {
      ++scan.column;
    }
    text.remove_prefix(c.length);
  }
  if (std::string error = EndGroup(scan); !error.empty()) {
    return Refuse(std::move(error), scan.group_line, scan.group_column);
  }
  if (scan.groups == 0)
    return Refuse("no groups at all: the input holds no pad", scan.line, scan.column);
  return PadRead{std::move(scan.symbols), "", 0, 0};
}

}  // namespace otpad::sheet

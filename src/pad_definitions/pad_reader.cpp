// SPDX-License-Identifier: MIT
#include "pad_definitions/pad_reader.h"

#include <utility>

#include "platform/hex_text.h"
#include "platform/utf8.h"

namespace otpad {
namespace {

// The character as the messages name it. Only printable ASCII is shown as itself: anything
// else could be invisible or reorder the terminal's line. A small letter is not shown: in a pad
// typed or copied in the wrong case it is a symbol of the key, and the messages go to terminals
// and logs.
std::string Describe(const utf8::Char& c) {
  if (!c.valid) return "the byte 0x" + HexText(c.code_point, 2) + ", which is not UTF-8,";
  if (c.code_point == '\t') return "a tab";
  if (c.code_point == '\r') return "a carriage return";
  if (c.code_point >= 'a' && c.code_point <= 'z') return "a small letter";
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

// The group is named by its place alone, never by its symbols: they are the key.
std::string WrongLength(std::uint64_t length) {
  return "this group has " + std::to_string(length) + (length == 1 ? " symbol" : " symbols") +
         ", not " + std::to_string(kGroupSymbols);
}

// What follows a group where the exact rule wants the other separator: a separator, or kEnd.
std::string Found(int after) {
  if (after == kGroupSeparator) return "a space";
  if (after == kLineSeparator) return "a line feed";
  return "the end of the input";
}

}  // namespace

std::string PadFaultText(const PadFault& fault) {
  return "line " + std::to_string(fault.line) + ", column " + std::to_string(fault.column) + ": " +
         fault.what;
}

PadReader::PadReader(const PadReading& reading) : reading_(reading) {}

bool PadReader::Feed(std::string_view piece, PadGroups& groups) {
  if (fault_) {
    TakeFaultBytes(piece);
    return false;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
  for (std::size_t i = 0; i < piece.size(); ++i) {
    if (group_length_ == 0) {
      i += reading_.rule == PadRule::kExact
               ? TakeWholeGroups<PadRule::kExact>(bytes + i, piece.size() - i, groups)
               : TakeWholeGroups<PadRule::kLoose>(bytes + i, piece.size() - i, groups);
      if (i == piece.size()) break;
    }
    if (!Take(bytes[i], groups)) {
      TakeFaultBytes(piece.substr(i));
      return false;
    }
  }
  return true;
}

// Whole groups, each with the separator after it, at once, as nearly all of a pad comes; returns
// how many bytes it took. It takes a group only where Take, byte by byte, would take each of its
// bytes without a fault (a group may begin, five symbols, then a separator that the rule allows
// after this group), and leaves the reader as Take would: the same groups appended, the same line,
// column and counts of groups; what Take keeps of the group itself is never read again between
// groups. It stops at anything else, and so before every fault, for Take to read.
template <PadRule kRule>
std::size_t PadReader::TakeWholeGroups(const unsigned char* bytes, std::size_t size,
                                       PadGroups& groups) {
  // Counted here rather than in the members, which the stores of values could alias.
  const std::uint64_t room = reading_.most_groups - groups_;
  std::uint64_t line = line_;
  std::uint64_t column = column_;
  std::uint64_t line_groups = line_groups_;
  std::uint64_t taken = 0;
  for (; taken < room && size - taken * kGroupBytes >= kGroupBytes; ++taken) {
    const unsigned char* group = bytes + taken * kGroupBytes;
    std::array<std::uint8_t, kGroupSymbols> values;
    std::uint8_t any = 0;
    for (int s = 0; s < kGroupSymbols; ++s) {
      values[s] = kSymbolValue[group[s]];
      any |= values[s];
    }
    // kNotSymbol is the one value with its top bit set.
    static_assert((kNotSymbol & 0x80) != 0 && NumToCharMap.size() <= 0x80);
    if ((any & 0x80) != 0) break;
    const auto after = static_cast<char>(group[kGroupSymbols]);
    if constexpr (kRule == PadRule::kExact) {
      if (after != (line_groups + 1 == kLineGroups ? kLineSeparator : kGroupSeparator)) break;
      groups.places.push_back(static_cast<std::uint8_t>(line_groups));
    } else if (after != kGroupSeparator && after != kLineSeparator) {
      break;
    }
    groups.values.insert(groups.values.end(), values.begin(), values.end());
    if (after == kLineSeparator) {
      ++line;
      column = 1;
      line_groups = 0;
    } else {
      column += kGroupBytes;
      ++line_groups;
    }
  }
  groups_ += taken;
  line_ = line;
  column_ = column;
  line_groups_ = line_groups;
  return taken * kGroupBytes;
}

bool PadReader::Take(unsigned char byte, PadGroups& groups) {
  if (const std::uint8_t value = kSymbolValue[byte]; value != kNotSymbol) {
    return TakeSymbol(value, groups);
  }
  if (byte == kGroupSeparator || byte == kLineSeparator)
    return TakeSeparator(static_cast<char>(byte));
  if (byte < 0x80) return Refuse(line_, column_, NotASymbol(utf8::Char{byte, 1, true}));
  // Named once its bytes are in (TakeFaultBytes).
  naming_ = true;
  return Refuse(line_, column_, "");
}

bool PadReader::TakeSymbol(std::uint8_t value, PadGroups& groups) {
  if (group_length_ == 0 && !BeginGroup()) return false;
  if (group_length_ < kGroupSymbols) group_[group_length_] = value;
  if (++group_length_ == kGroupSymbols) {
    groups.values.insert(groups.values.end(), group_.begin(), group_.end());
    if (reading_.rule == PadRule::kExact) {
      groups.places.push_back(static_cast<std::uint8_t>(group_place_));
    }
  }
  ++column_;
  return true;
}

bool PadReader::TakeSeparator(char separator) {
  if (group_length_ != 0) {
    if (!EndGroup(separator)) return false;
  } else if (reading_.rule == PadRule::kExact && separator == kGroupSeparator) {
    return Refuse(line_, column_,
                  line_groups_ == 0 ? "a space at the start of a line"
                                    : "a second space; groups are separated by one");
  }
  if (separator == kLineSeparator) {
    ++line_;
    column_ = 1;
    line_groups_ = 0;
  } else {
    ++column_;
  }
  return true;
}

bool PadReader::BeginGroup() {
  if (groups_ == reading_.most_groups) {
    Refuse(line_, column_, "more than " + std::to_string(reading_.most_groups) + " groups");
    fault_->too_many_groups = true;
    return false;
  }
  ++groups_;
  group_line_ = line_;
  group_column_ = column_;
  group_place_ = line_groups_++;
  return true;
}

// Ends the group being read where `after` follows it: a separator, or kEnd.
bool PadReader::EndGroup(int after) {
  const std::uint64_t length = std::exchange(group_length_, 0);
  if (length != kGroupSymbols) return Refuse(group_line_, group_column_, WrongLength(length));
  if (reading_.rule == PadRule::kExact) {
    const bool tenth = group_place_ + 1 == kLineGroups;
    if (after != (tenth ? kLineSeparator : kGroupSeparator)) {
      return Refuse(line_, column_,
                    std::string("expected ") +
                        (tenth ? "a line feed after the tenth group of the line"
                               : "a space after the group") +
                        ", found " + Found(after));
    }
  }
  return true;
}

// Records the text's fault; returns false, for the callers to pass on.
bool PadReader::Refuse(std::uint64_t line, std::uint64_t column, std::string what) {
  fault_ = PadFault{line, column, std::move(what)};
  return false;
}

// The bytes from the start of the fault's character on, while it is still to be named: a
// character has at most four, and what it is can be told as soon as they form one.
void PadReader::TakeFaultBytes(std::string_view bytes) {
  if (!naming_) return;
  fault_bytes_.append(bytes.substr(0, 4 - fault_bytes_.size()));
  const utf8::Char c = utf8::DecodeFirst(fault_bytes_);
  if (c.valid || fault_bytes_.size() == 4) {
    fault_->what = NotASymbol(c);
    naming_ = false;
  }
}

std::optional<PadFault> PadReader::Finish() {
  if (!fault_ && group_length_ != 0) EndGroup(kEnd);
  if (!fault_ && groups_ == 0 && reading_.needs_a_group) {
    Refuse(line_, column_, "no groups at all: the input holds no pad");
  }
  if (naming_) {
    // The text ends inside the character: it is named from the bytes it has.
    fault_->what = NotASymbol(utf8::DecodeFirst(fault_bytes_));
    naming_ = false;
  }
  return fault_;
}

}  // namespace otpad

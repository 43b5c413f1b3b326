// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pad_definitions/pad_layout.h"

namespace otpad {

// The alphabet, NumToCharMap, is in pad_layout.h, beside the layout of pad text.

// Reads a text leniently into symbol values, in order: every space (0x20) is removed first, the
// rest is decoded as UTF-8 (a byte that does not start a well-formed sequence is a character of
// its own), each character is upper-cased by the simple mapping, and those that equal a symbol
// are kept. Everything else is dropped silently; it never fails.
std::vector<std::int64_t> TextToNums(std::string_view text);

namespace internal {
// Symbol value for each ASCII byte, -1 where the byte is no symbol (a space among them); taken
// from kSymbolValue so the two cannot disagree. The ASCII lower-case letters are here too: their
// simple upper-case mapping is the capital letter, and no other ASCII character has one.
inline constexpr std::array<std::int8_t, 128> kAsciiValues = [] {
  std::array<std::int8_t, 128> table{};
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    const bool small = byte >= 'a' && byte <= 'z';
    const std::uint8_t value = kSymbolValue[small ? byte - 'a' + 'A' : byte];
    table[byte] = value == kNotSymbol ? std::int8_t{-1} : static_cast<std::int8_t>(value);
  }
  return table;
}();

// Reads the character of `text` that starts with the byte at `position`, which is not ASCII,
// moves `position` past it and returns its value, or -1 when it is no symbol.
int ReadBeyondAscii(std::string_view text, std::size_t& position);
}  // namespace internal

// The value of the next symbol of `text` at or after `position`, as TextToNums reads them, and
// `position` moved past it; -1 when the text holds no more. The cipher modes walk a message and
// its key side by side with it, without a copy of either.
inline int NextSymbol(std::string_view text, std::size_t& position) {
  while (position < text.size()) {
    const auto byte = static_cast<unsigned char>(text[position]);
    if (byte >= internal::kAsciiValues.size()) {
      if (const int value = internal::ReadBeyondAscii(text, position); value >= 0) return value;
      continue;
    }
    // An ASCII byte is always a character of its own, never part of a longer sequence, and is
    // its own code point: the table gives what decoding and upper-casing it would.
    ++position;
    if (internal::kAsciiValues[byte] >= 0) return internal::kAsciiValues[byte];
  }
  return -1;
}

}  // namespace otpad

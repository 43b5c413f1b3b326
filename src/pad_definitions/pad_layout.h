// SPDX-License-Identifier: MIT
#pragma once

// What a pad's text is: its symbols, and how otpad lays them out.

#include <array>
#include <cstddef>
#include <cstdint>

namespace otpad {

// The 36-symbol alphabet: value v in 0..25 is the letter 'A' + v, 26..35 the digit '0' + (v - 26).
// It is the program's one global table and is never written after it is built.
inline constexpr std::array<char, 36> NumToCharMap = [] {
  std::array<char, 36> map{};
  for (int v = 0; v < 26; ++v) map[v] = static_cast<char>('A' + v);
  for (int v = 26; v < 36; ++v) map[v] = static_cast<char>('0' + (v - 26));
  return map;
}();

// Pad text is groups of kGroupSymbols symbols, each followed by kGroupSeparator, but the last of
// every kLineGroups by kLineSeparator instead: so n groups are exactly n * kGroupBytes bytes.
inline constexpr int kGroupSymbols = 5;
inline constexpr int kLineGroups = 10;
inline constexpr char kGroupSeparator = ' ';
inline constexpr char kLineSeparator = '\n';
inline constexpr int kGroupBytes = kGroupSymbols + 1;

// The symbol value of every byte that is a symbol (capitals and digits only), and kNotSymbol for
// every other byte; built from NumToCharMap so the two cannot disagree.
inline constexpr std::uint8_t kNotSymbol = 0xFF;
inline constexpr std::array<std::uint8_t, 256> kSymbolValue = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotSymbol);
  for (std::size_t v = 0; v < NumToCharMap.size(); ++v) {
    values[static_cast<unsigned char>(NumToCharMap[v])] = static_cast<std::uint8_t>(v);
  }
  return values;
}();

}  // namespace otpad

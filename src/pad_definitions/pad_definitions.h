#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace otpad {

// The 36-symbol alphabet: value v in 0..25 is the letter 'A' + v, 26..35 the digit '0' + (v - 26).
// It is the program's one global table and is never written after it is built.
inline constexpr std::array<char, 36> NumToCharMap = [] {
  std::array<char, 36> map{};
  for (int v = 0; v < 26; ++v) map[v] = static_cast<char>('A' + v);
  for (int v = 26; v < 36; ++v) map[v] = static_cast<char>('0' + (v - 26));
  return map;
}();

// Reads a text leniently into symbol values, in order: every space (0x20) is removed first, the
// rest is decoded as UTF-8 (a byte that does not start a well-formed sequence is a character of
// its own), each character is upper-cased by the simple mapping, and those that equal a symbol
// are kept. Everything else is dropped silently; it never fails.
std::vector<std::int64_t> TextToNums(std::string_view text);

}  // namespace otpad

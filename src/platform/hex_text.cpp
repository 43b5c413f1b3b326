// SPDX-License-Identifier: MIT
#include "platform/hex_text.h"

#include <cstddef>

namespace otpad {

std::string HexText(std::uint32_t value, int digits) {
  std::string text;
  // Once `v` is 0 the loop still adds zeros up to `digits`, which must not be negative: the cast
  // would make it huge.
  for (std::uint32_t v = value; v != 0 || text.size() < static_cast<std::size_t>(digits);
       v >>= 4U) {
    text.insert(text.begin(), "0123456789ABCDEF"[v & 0xFU]);
  }
  return text;
}

std::string CodePointText(char32_t code_point, int digits) {
  return "U+" + HexText(code_point, digits);
}

}  // namespace otpad

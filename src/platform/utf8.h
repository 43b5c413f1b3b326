// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

namespace otpad::utf8 {

// One character at the front of a text. A byte that does not begin a well-formed UTF-8 sequence
// (Unicode's table of well-formed sequences: no overlong forms, no surrogates, nothing above
// U+10FFFF) is a character of its own: valid is false, length is 1 and code_point holds the byte.
struct Char {
  char32_t code_point;
  std::size_t length;
  bool valid;
};

// Decodes the first character of `text`, which must not be empty.
Char DecodeFirst(std::string_view text);

// Appends the UTF-8 form of a valid code point to `out`.
void Append(std::string& out, char32_t code_point);

}  // namespace otpad::utf8

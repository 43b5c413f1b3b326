// SPDX-License-Identifier: MIT
#pragma once

// Bytes and characters as the messages name them, by their numbers in hexadecimal.

#include <cstdint>
#include <string>

namespace otpad {

// `value` in upper-case hexadecimal with at least `digits` digits, zeros in front: HexText(0xD, 2)
// is "0D", HexText(0x1F600, 4) is "1F600".
std::string HexText(std::uint32_t value, int digits);

// A character by its code point, with at least `digits` hex digits: "U+202E", "U+1F600", and
// with 6 digits "U+01F600".
std::string CodePointText(char32_t code_point, int digits = 4);

}  // namespace otpad

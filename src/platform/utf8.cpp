// SPDX-License-Identifier: MIT
#include "platform/utf8.h"

#include <string>

namespace otpad::utf8 {
namespace {

// Converts between UTF-8 bytes and code points, one character at a time and without state.
// DecodeFirst picks the sequence length from the lead byte, then checks each later byte while
// shifting its bits in; Append does the reverse, choosing the length from the code point's size.
bool InRange(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

}  // namespace

Char DecodeFirst(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  const Char invalid{lead, 1, false};
  if (lead < 0x80) return {lead, 1, true};

  // The range allowed for the second byte is what rules out overlong forms, surrogates and code
  // points above U+10FFFF; every later byte is a plain continuation byte.
  std::size_t length;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  char32_t code_point;
  if (InRange(lead, 0xC2, 0xDF)) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    length = 3;
    code_point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (InRange(lead, 0xF0, 0xF4)) {
    length = 4;
    code_point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return invalid;
  }
  // A sequence cut off by the end of the text is also invalid with length 1, so a caller that
  // advances by `length` looks at its remaining bytes one by one.
  if (text.size() < length) return invalid;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(i);
    if (i == 1 ? !InRange(next, low, high) : !InRange(next, 0x80, 0xBF)) return invalid;
    // Each continuation byte adds six low bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    code_point = (code_point << 6) | (next & 0x3F);
  }
  return {code_point, length, true};
}

// Nothing is checked here: a surrogate would come out as three bytes that DecodeFirst rejects.
void Append(std::string& out, char32_t code_point) {
  const auto put = [&](char32_t bits) { out.push_back(static_cast<char>(bits)); };
  if (code_point < 0x80) {
    put(code_point);
  } else if (code_point < 0x800) {
    // U+00E9 gives 0xC0 | 0x03 and 0x80 | 0x29, the bytes C3 A9.
    put(0xC0 | (code_point >> 6));
    put(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    put(0xE0 | (code_point >> 12));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  } else {
    put(0xF0 | (code_point >> 18));
    put(0x80 | ((code_point >> 12) & 0x3F));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  }
}

}  // namespace otpad::utf8

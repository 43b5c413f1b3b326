// SPDX-License-Identifier: MIT
#include "pad_definitions/pad_definitions.h"

#include <string>

#include "platform/unicode.h"
#include "platform/utf8.h"

namespace otpad {
namespace {

// The longest well-formed UTF-8 sequence.
constexpr std::size_t kLongestSequence = 4;

}  // namespace

int internal::ReadBeyondAscii(std::string_view text, std::size_t& position) {
  // The spaces are removed before decoding, so the bytes of a sequence are the next bytes that
  // are not spaces; no sequence is longer than four, so four of them decide it.
  std::array<char, kLongestSequence> bytes{};
  std::array<std::size_t, kLongestSequence> ends{};
  std::size_t count = 0;
  for (std::size_t i = position; i < text.size() && count < bytes.size(); ++i) {
    if (text[i] == ' ') continue;
    bytes[count] = text[i];
    ends[count] = i + 1;
    ++count;
  }
  const utf8::Char c = utf8::DecodeFirst(std::string_view(bytes.data(), count));
  position = ends[c.length - 1];
  if (!c.valid) return -1;
  // An upper-cased character is never an ASCII small letter, so the ASCII table serves.
  const char32_t upper = unicode::SimpleUpper(c.code_point);
  return upper < kAsciiValues.size() ? kAsciiValues[upper] : -1;
}

std::vector<std::int64_t> TextToNums(std::string_view text) {
  // At most one value a byte; memory reserved but not written is never touched.
  std::vector<std::int64_t> nums;
  nums.reserve(text.size());
  std::size_t position = 0;
  for (int value = NextSymbol(text, position); value >= 0; value = NextSymbol(text, position)) {
    nums.push_back(value);
  }
  return nums;
}

}  // namespace otpad

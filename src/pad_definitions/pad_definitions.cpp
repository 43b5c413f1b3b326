#include "pad_definitions/pad_definitions.h"

#include <string>

#include "platform/unicode.h"
#include "platform/utf8.h"

namespace otpad {
namespace {

// Symbol value for each ASCII byte, -1 where the byte is no symbol; built from NumToCharMap so
// the two cannot disagree. The ASCII lower-case letters are here too: their simple upper-case
// mapping is the capital letter, and no other ASCII character has one.
constexpr std::array<std::int8_t, 128> kCharToNum = [] {
  std::array<std::int8_t, 128> table{};
  table.fill(-1);
  for (std::size_t v = 0; v < NumToCharMap.size(); ++v) {
    table[static_cast<unsigned char>(NumToCharMap[v])] = static_cast<std::int8_t>(v);
  }
  return table;
}();
constexpr std::array<std::int8_t, 128> kAsciiToNum = [] {
  std::array<std::int8_t, 128> table = kCharToNum;
  for (char c = 'a'; c <= 'z'; ++c)
    table[static_cast<unsigned char>(c)] = kCharToNum[c - 'a' + 'A'];
  return table;
}();

}  // namespace

std::vector<std::int64_t> TextToNums(std::string_view text) {
  std::string unspaced;
  unspaced.reserve(text.size());
  for (const char byte : text) {
    if (byte != ' ') unspaced.push_back(byte);
  }

  // At most one value a byte; memory reserved but not written is never touched.
  std::vector<std::int64_t> nums;
  nums.reserve(unspaced.size());
  std::string_view rest = unspaced;
  while (!rest.empty()) {
    // An ASCII byte is always a character of its own, never part of a longer sequence, and is
    // its own code point: the table gives what decoding and upper-casing it would.
    if (const auto byte = static_cast<unsigned char>(rest.front()); byte < kAsciiToNum.size()) {
      rest.remove_prefix(1);
      if (kAsciiToNum[byte] >= 0) nums.push_back(kAsciiToNum[byte]);
      continue;
    }
    const utf8::Char c = utf8::DecodeFirst(rest);
    rest.remove_prefix(c.length);
    if (!c.valid) continue;
    const char32_t upper = unicode::SimpleUpper(c.code_point);
    if (upper < kCharToNum.size() && kCharToNum[upper] >= 0) nums.push_back(kCharToNum[upper]);
  }
  return nums;
}

}  // namespace otpad

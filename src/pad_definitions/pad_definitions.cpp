#include "pad_definitions/pad_definitions.h"

#include <string>

#include "platform/unicode.h"
#include "platform/utf8.h"

namespace otpad {
namespace {

// Symbol value for each ASCII byte, -1 where the byte is no symbol; built from NumToCharMap so
// the two cannot disagree.
constexpr std::array<std::int8_t, 128> kCharToNum = [] {
  std::array<std::int8_t, 128> table{};
  table.fill(-1);
  for (std::size_t v = 0; v < NumToCharMap.size(); ++v) {
    table[static_cast<unsigned char>(NumToCharMap[v])] = static_cast<std::int8_t>(v);
  }
  return table;
}();

}  // namespace

std::vector<std::int64_t> TextToNums(std::string_view text) {
  std::string unspaced;
  unspaced.reserve(text.size());
  for (const char byte : text) {
    if (byte != ' ') unspaced.push_back(byte);
  }

  std::vector<std::int64_t> nums;
  std::string_view rest = unspaced;
  while (!rest.empty()) {
    const utf8::Char c = utf8::DecodeFirst(rest);
    rest.remove_prefix(c.length);
    if (!c.valid) continue;
    const char32_t upper = unicode::SimpleUpper(c.code_point);
    if (upper < kCharToNum.size() && kCharToNum[upper] >= 0) nums.push_back(kCharToNum[upper]);
  }
  return nums;
}

}  // namespace otpad

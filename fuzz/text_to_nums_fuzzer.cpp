// SPDX-License-Identifier: MIT
// TextToNums, the lenient reading of messages and keys, on arbitrary bytes. Only the ASCII
// letters and digits, U+0131 (reads as I) and U+017F (reads as S) yield symbols, so a byte scan
// is a complete reference: none of those bytes can be the tail of a longer UTF-8 sequence, and
// removing the spaces first is what lets C4 20 B1 read as I.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "pad_definitions/pad_definitions.h"

namespace {

std::vector<std::int64_t> Reference(std::string_view text) {
  std::string unspaced;
  for (const char c : text) {
    if (c != ' ') unspaced += c;
  }
  std::vector<std::int64_t> nums;
  for (std::size_t i = 0; i < unspaced.size(); ++i) {
    const char c = unspaced[i];
    if (c >= 'A' && c <= 'Z') {
      nums.push_back(c - 'A');
    } else if (c >= 'a' && c <= 'z') {
      nums.push_back(c - 'a');
    } else if (c >= '0' && c <= '9') {
      nums.push_back(c - '0' + 26);
    } else if (unspaced.substr(i, 2) == "\xC4\xB1") {
      nums.push_back('I' - 'A');
    } else if (unspaced.substr(i, 2) == "\xC5\xBF") {
      nums.push_back('S' - 'A');
    }
  }
  return nums;
}

std::string Symbols(const std::vector<std::int64_t>& nums) {
  std::string out;
  for (const std::int64_t v : nums) {
    out += v >= 0 && v < 36 ? otpad::NumToCharMap[static_cast<std::size_t>(v)] : '?';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::int64_t> nums = otpad::TextToNums(text);

  std::size_t non_space_bytes = 0;
  bool ascii = true;
  for (const char c : text) {
    non_space_bytes += c != ' ';
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  }
  CHECK(nums.size() <= non_space_bytes,
        "more symbols than bytes for " + otpad::fuzz::Escaped(text));
  for (const std::int64_t v : nums) {
    CHECK(v >= 0 && v <= 35, "value " + std::to_string(v) + " for " + otpad::fuzz::Escaped(text));
  }
  // On ASCII text every letter and digit is one symbol and nothing else is.
  if (ascii) {
    std::size_t alnum = 0;
    for (const char c : text) {
      alnum += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    }
    CHECK(nums.size() == alnum,
          "ASCII letters and digits miscounted in " + otpad::fuzz::Escaped(text));
  }
  CHECK_BYTES_EQ(Symbols(nums), Symbols(Reference(text)), "input " + otpad::fuzz::Escaped(text));
  return 0;
}

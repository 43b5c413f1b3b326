// SPDX-License-Identifier: MIT
#include "platform/unicode.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace otpad::unicode {
namespace {

// Classifies code points and maps them to upper case by binary search in constant tables, though
// IsPrint and SimpleUpper settle ASCII by comparison first. Covering finds the one candidate
// entry, and its callers then check that entry's end. This needs tables sorted by first, without
// overlaps.
struct CodePointRange {
  char32_t first;
  char32_t last;
};

struct UpperRun {
  char32_t first;
  char32_t last;
  std::int32_t delta;
  // Only code points a multiple of this past first are mapped; it must not be 0, since SimpleUpper
  // divides by it.
  std::uint32_t stride;
};

#include "platform/unicode_tables.inc"

// The last entry whose first code point is not above `code_point`, or nullptr.
template <typename Entry, std::size_t N>
const Entry* Covering(const Entry (&table)[N], char32_t code_point) {
  const Entry* after =
      std::upper_bound(std::begin(table), std::end(table), code_point,
                       [](char32_t value, const Entry& entry) { return value < entry.first; });
  // Below the first entry there is nothing to step back to.
  return after == std::begin(table) ? nullptr : after - 1;
}

// Whether a range of the table holds `code_point`.
template <std::size_t N>
bool InRanges(const CodePointRange (&table)[N], char32_t code_point) {
  const CodePointRange* range = Covering(table, code_point);
  return range != nullptr && code_point <= range->last;
}

}  // namespace

std::string_view TablesUnicodeVersion() { return kUnicodeVersion; }

bool IsPrint(char32_t code_point) {
  if (code_point < 0x80) return code_point >= 0x20 && code_point < 0x7F;
  return InRanges(kPrintRanges, code_point);
}

bool IsFormat(char32_t code_point) { return InRanges(kFormatRanges, code_point); }

bool IsSpaceSeparator(char32_t code_point) { return InRanges(kSpaceRanges, code_point); }

bool IsMark(char32_t code_point) { return InRanges(kMarkRanges, code_point); }

char32_t SimpleUpper(char32_t code_point) {
  if (code_point < 0x80) {
    return code_point >= 'a' && code_point <= 'z' ? code_point - ('a' - 'A') : code_point;
  }
  const UpperRun* run = Covering(kUpperRuns, code_point);
  // With first 0x101, last 0x12F, stride 2 and delta -1, 0x103 becomes 0x102, while 0x102, at
  // offset 1, stays. Covering guarantees first <= code_point, so the subtraction cannot wrap.
  if (run == nullptr || code_point > run->last || (code_point - run->first) % run->stride != 0) {
    return code_point;
  }
  return static_cast<char32_t>(static_cast<std::int32_t>(code_point) + run->delta);
}

}  // namespace otpad::unicode

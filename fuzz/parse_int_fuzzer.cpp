// SPDX-License-Identifier: MIT
// flags::ParseInt against a slow reference that follows the rules for -chunks word by word:
// optional sign, base prefix (counting only when a byte follows it) or a leading octal 0, digits
// with '_' skipped while reading, the first of "not a digit" and "past 2^64 - 1" wins, then the
// placement of '_', then the signed range. The input is the value text, bytes as they come.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/flags.h"

namespace {

using otpad::flags::ConvError;

struct Expected {
  ConvError error = ConvError::kNone;
  unsigned __int128 magnitude = 0;
  bool negative = false;
};

// The value of `c` as a digit of `base`, or -1.
int Digit(char c, int base) {
  const std::string_view digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (std::size_t i = 0; i < digits.size() && static_cast<int>(i) < base; ++i) {
    const char lower = digits[i];
    const char upper = lower >= 'a' ? static_cast<char>(lower - 'a' + 'A') : lower;
    if (c == lower || c == upper) return static_cast<int>(i);
  }
  return -1;
}

Expected Reference(std::string_view text) {
  Expected result;
  std::size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    result.negative = text[pos] == '-';
    ++pos;
  }
  if (pos == text.size()) return {ConvError::kParse, 0, false};

  int base = 10;
  bool prefix = false;
  const std::string_view rest = text.substr(pos);
  if (rest.size() >= 3 && (rest.starts_with("0x") || rest.starts_with("0X"))) {
    base = 16;
    prefix = true;
  } else if (rest.size() >= 3 && (rest.starts_with("0b") || rest.starts_with("0B"))) {
    base = 2;
    prefix = true;
  } else if (rest.size() >= 3 && (rest.starts_with("0o") || rest.starts_with("0O"))) {
    base = 8;
    prefix = true;
  } else if (rest.starts_with("0")) {
    base = 8;
  }
  const std::string_view digits = prefix ? rest.substr(2) : rest;

  const unsigned __int128 max_magnitude = ~std::uint64_t{0};
  for (const char c : digits) {
    if (c == '_') continue;
    const int d = Digit(c, base);
    if (d < 0) return {ConvError::kParse, 0, false};
    result.magnitude = result.magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    if (result.magnitude > max_magnitude) return {ConvError::kRange, 0, false};
  }

  // Each '_' needs a digit (or the prefix) right before it and a digit right after it.
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (digits[i] != '_') continue;
    const bool before_ok = i == 0 ? prefix : digits[i - 1] != '_';
    const bool after_ok = i + 1 < digits.size() && digits[i + 1] != '_';
    if (!before_ok || !after_ok) return {ConvError::kParse, 0, false};
  }

  using U128 = unsigned __int128;
  const U128 limit = result.negative ? (U128{1} << 63) : (U128{1} << 63) - 1;
  if (result.magnitude > limit) return {ConvError::kRange, 0, false};
  return result;
}

std::string ErrorName(ConvError error) {
  switch (error) {
    case ConvError::kNone:
      return "none";
    case ConvError::kParse:
      return "parse";
    case ConvError::kRange:
      return "range";
  }
  return "?";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const otpad::flags::IntResult actual = otpad::flags::ParseInt(text);
  const Expected expected = Reference(text);

  CHECK(actual.error == expected.error, "input " + otpad::fuzz::Escaped(text) + ": error " +
                                            ErrorName(actual.error) + ", reference " +
                                            ErrorName(expected.error));
  if (expected.error != ConvError::kNone) return 0;

  // The value is the magnitude, negated after '-'; done here in 128-bit arithmetic.
  const __int128 want = expected.negative ? -static_cast<__int128>(expected.magnitude)
                                          : static_cast<__int128>(expected.magnitude);
  CHECK(static_cast<__int128>(actual.value) == want,
        "input " + otpad::fuzz::Escaped(text) + ": value " + std::to_string(actual.value));

  // A value read back from its own decimal form is the same value.
  const otpad::flags::IntResult again = otpad::flags::ParseInt(std::to_string(actual.value));
  CHECK(again.error == ConvError::kNone && again.value == actual.value,
        "decimal form of " + std::to_string(actual.value) + " does not read back");
  return 0;
}

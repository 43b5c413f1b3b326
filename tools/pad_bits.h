// SPDX-License-Identifier: MIT
#pragma once

// Symbols to bits for the bit batteries. A value below 32 gives its five bits, 32 to 35 give the
// two bits of v - 32: uniform symbols make uniform, independent bits, and a bias inside either
// block shows in them. Which block a symbol came from is not in the bits, so a bias between the
// blocks, or a dependence in the sequence of blocks, cannot show in any test of the bits: those
// are for the symbol-level counts (pad_stats) to see.

#include <cstdint>
#include <span>
#include <string>

namespace otpad::tools {

// Bits not yet making a whole byte, the earliest highest.
struct BitCarry {
  std::uint32_t bits = 0;
  int count = 0;
};

// Appends the bits of `values` to `out`, most significant bit of each byte first, and keeps in
// `carry` the last few bits that do not fill a byte.
inline void AppendBits(BitCarry& carry, std::span<const std::uint8_t> values, std::string& out) {
  std::uint32_t bits = carry.bits;
  int count = carry.count;
  for (const std::uint8_t v : values) {
    if (v < 32) {
      bits = bits << 5 | v;
      count += 5;
    } else {
      bits = bits << 2 | (v - 32u);
      count += 2;
    }
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>(bits >> count));
      bits &= (std::uint32_t{1} << count) - 1;
    }
  }
  carry = {bits, count};
}

}  // namespace otpad::tools

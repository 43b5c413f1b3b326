// SPDX-License-Identifier: MIT
#pragma once

// Random sources of chosen words, and words on either side of the generator's rejection, for the
// tests of the pad generator.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/secure_random.h"

namespace otpad::testing {

// A random source that hands out consecutive 32-bit words starting at `next`, and records the
// size of every request.
struct CountingSource {
  std::uint32_t next = 0;
  std::vector<std::size_t> requests;

  RandomFill Fill() {
    return [this](std::span<std::uint8_t> out) {
      requests.push_back(out.size());
      ASSERT_EQ(out.size() % 4, 0u);
      for (std::size_t i = 0; i < out.size(); i += 4) {
        std::memcpy(out.data() + i, &next, 4);
        ++next;
      }
    };
  }
};

// A source that hands out `words` in order, and then the same words again, as often as asked.
inline RandomFill Cycling(std::vector<std::uint32_t> words) {
  auto position = std::make_shared<std::size_t>(0);
  return [words = std::move(words), position](std::span<std::uint8_t> out) {
    for (std::size_t i = 0; i < out.size(); i += 4) {
      std::memcpy(out.data() + i, &words[*position % words.size()], 4);
      ++*position;
    }
  };
}

// A word is rejected when the low half of w * 36^5, always a multiple of 1024, is below
// 2^32 mod 36^5 = 1825 * 1024. These two words lie on either side of that: the least change of the
// threshold that matters takes one of them across.
inline constexpr std::uint32_t kJustBelowThreshold = 0x0032E220;  // rejected
inline constexpr std::uint32_t kAtThreshold = 0x003FFFB9;         // accepted: "ABJUI"
static_assert(static_cast<std::uint32_t>(kJustBelowThreshold * std::uint64_t{60466176}) ==
              1824 * 1024);
static_assert(static_cast<std::uint32_t>(kAtThreshold * std::uint64_t{60466176}) == 1825 * 1024);

// A word that is rejected, and one that is not: word 0 has the low half 0 in every product.
inline constexpr std::uint32_t kRejected = 0;
inline constexpr std::uint32_t kAccepted = 0x00357FA6;  // "ABCDE"

}  // namespace otpad::testing

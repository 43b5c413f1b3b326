// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace otpad::testing {

// Checks that `pad` is the pad text of `chunks` groups: five symbols of A-Z0-9 per group, each
// group followed by a space, every tenth by a newline instead.
inline ::testing::AssertionResult IsPadText(std::string_view pad, std::int64_t chunks) {
  const std::int64_t expected_size = chunks <= 0 ? 0 : chunks * 6;
  if (static_cast<std::int64_t>(pad.size()) != expected_size) {
    return ::testing::AssertionFailure()
           << "pad has " << pad.size() << " bytes, want " << expected_size;
  }
  for (std::size_t i = 0; i < pad.size(); ++i) {
    const char c = pad[i];
    const std::size_t chunk = i / 6 + 1;
    if (i % 6 == 5) {
      const char separator = chunk % 10 == 0 ? '\n' : ' ';
      if (c != separator) {
        return ::testing::AssertionFailure()
               << "byte " << i << " is " << int{c} << ", want " << int{separator};
      }
    } else if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
      return ::testing::AssertionFailure() << "byte " << i << " is " << int{c} << ", not a symbol";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace otpad::testing

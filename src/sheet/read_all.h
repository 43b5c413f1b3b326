// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

namespace otpad::sheet {

// The most standard input that is read: far more than the text of kMaxGroups groups, however it
// is spaced, and little enough to hold in memory.
inline constexpr std::size_t kMaxInputBytes = std::size_t{16} << 20U;

enum class InputOutcome { kRead, kTooLarge, kFailed };

struct Input {
  InputOutcome outcome = InputOutcome::kRead;
  std::string text;
  int error = 0;  // the errno of a failed read
};

// Reads `fd` with read(2) to its end, retrying interrupted reads, and stops with kTooLarge as
// soon as it holds more than `limit` bytes.
Input ReadAll(int fd, std::size_t limit);

}  // namespace otpad::sheet

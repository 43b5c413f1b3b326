// SPDX-License-Identifier: MIT
#include "sheet/input.h"

#include <unistd.h>

#include <array>
#include <cerrno>

namespace otpad::sheet {

// Gathers a descriptor's bytes into one string by repeated reads of up to 64 KiB, until input
// ends, a read fails or the text passes `limit`.
Input ReadAll(int fd, std::size_t limit) {
  Input input;
  std::array<char, 64 * 1024> buffer{};
  for (;;) {
    const ssize_t count = read(fd, buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      input.outcome = InputOutcome::kFailed;
      input.error = errno;
      input.text.clear();
      return input;
    }
    if (count == 0) return input;
    input.text.append(buffer.data(), static_cast<std::size_t>(count));
    // Tested after the append: input of exactly `limit` bytes passes, and the text can outgrow it
    // by one read.
    if (input.text.size() > limit) {
      input.outcome = InputOutcome::kTooLarge;
      input.text.clear();
      return input;
    }
  }
}

}  // namespace otpad::sheet

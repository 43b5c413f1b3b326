// SPDX-License-Identifier: MIT
#include "sheet/read_all.h"

#include <span>

#include "platform/input.h"

namespace otpad::sheet {

// Reads straight into the tail of one growing string, a piece at a time, until a short piece, an
// error or the limit ends it.
Input ReadAll(int fd, std::size_t limit) {
  constexpr std::size_t kPiece = 64 * 1024;
  Input input;
  for (;;) {
    const std::size_t filled = input.text.size();
    input.text.resize(filled + kPiece);
    const ReadOutcome got = ReadFull(fd, std::span(input.text).subspan(filled));
    input.text.resize(filled + got.bytes);
    if (got.error != 0) {
      input.outcome = InputOutcome::kFailed;
      input.error = got.error;
      input.text.clear();
      return input;
    }
    // Tested before the short-piece return, so a last piece that crosses the limit is refused too;
    // exactly `limit` bytes pass.
    if (input.text.size() > limit) {
      input.outcome = InputOutcome::kTooLarge;
      input.text.clear();
      return input;
    }
    if (got.bytes < kPiece) return input;
  }
}

}  // namespace otpad::sheet

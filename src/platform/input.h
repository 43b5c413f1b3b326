// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <span>

namespace otpad {

struct ReadOutcome {
  std::size_t bytes;  // read into the front of the buffer
  int error;          // 0, or the errno of the read that failed
};

// Reads `fd` with read(2) until `buffer` is full or the input has ended, taking however little
// each read brings (as a pipe's do), retrying interrupted reads, and waiting (poll(2)) on a
// descriptor that is non-blocking until it has input. Without an error, fewer bytes
// than the buffer holds mean that the input has ended; after a failed read, `bytes` counts those
// that came before it.
ReadOutcome ReadFull(int fd, std::span<char> buffer);

}  // namespace otpad

// SPDX-License-Identifier: MIT
#include "platform/input.h"

#include <unistd.h>

#include <cerrno>

namespace otpad {

ReadOutcome ReadFull(int fd, std::span<char> buffer) {
  std::size_t got = 0;
  // An empty buffer gives {0, 0} without a read; otherwise the size asked for stays above 0, so a
  // 0 from read means end of input.
  while (got < buffer.size()) {
    const ssize_t n = read(fd, buffer.data() + got, buffer.size() - got);
    if (n < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      return {got, error};
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return {got, 0};
}

}  // namespace otpad

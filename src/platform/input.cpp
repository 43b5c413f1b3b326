// SPDX-License-Identifier: MIT
#include "platform/input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace otpad {

ReadOutcome ReadFull(int fd, std::span<char> buffer) {
  std::size_t got = 0;
  while (got < buffer.size()) {
    const ssize_t n = read(fd, buffer.data() + got, buffer.size() - got);
    if (n < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      // A descriptor left non-blocking (a pipe whose writer is slow): wait for it. Whatever
      // wakes the wait, input, its end or an error, the next read tells.
      if (error == EAGAIN || error == EWOULDBLOCK) {
        pollfd readable{.fd = fd, .events = POLLIN, .revents = 0};
        while (poll(&readable, 1, -1) < 0) {
          if (errno != EINTR) return {got, errno};
        }
        continue;
      }
      return {got, error};
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return {got, 0};
}

}  // namespace otpad

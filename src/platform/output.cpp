// SPDX-License-Identifier: MIT
#include "platform/output.h"

#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>

namespace otpad {
namespace {

static_assert(kWriteAllBatch > 0 && kWriteAllBatch <= IOV_MAX);

// Returns once `fd` may take more, or the errno of a failed poll. Whatever woke it (room, an
// error, a hang-up), the writev that follows tells which.
int WaitUntilWritable(const WriteCalls& calls, int fd) {
  pollfd writable{.fd = fd, .events = POLLOUT, .revents = 0};
  while (calls.poll(&writable, 1, -1) < 0) {
    const int error = errno;
    if (error != EINTR) return error;
  }
  return 0;
}

// Writes the `count` vectors whole, or returns the errno of the call that failed. Every vector
// holds at least one byte, so a writev that takes none made no progress and never will.
int WriteVectors(const WriteCalls& calls, int fd, iovec* vectors, std::size_t count) {
  std::size_t next = 0;
  while (next < count) {
    const ssize_t written = calls.writev(fd, vectors + next, static_cast<int>(count - next));
    if (written < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      // O_NONBLOCK belongs to the open file, which may be shared: wait instead of clearing it.
      if (error == EAGAIN || error == EWOULDBLOCK) {
        if (const int poll_error = WaitUntilWritable(calls, fd); poll_error != 0) return poll_error;
        continue;
      }
      return error;
    }
    if (written == 0) return EIO;
    // Step over what went out: whole pieces first, then the front of a piece cut short.
    auto left = static_cast<std::size_t>(written);
    while (next < count && left >= vectors[next].iov_len) {
      left -= vectors[next].iov_len;
      ++next;
    }
    if (next < count && left > 0) {
      vectors[next].iov_base = static_cast<char*>(vectors[next].iov_base) + left;
      vectors[next].iov_len -= left;
    }
  }
  return 0;
}

}  // namespace

int WriteAllThrough(const WriteCalls& calls, int fd,
                    std::initializer_list<std::string_view> pieces) {
  // On the stack: WriteAll also reports that memory ran out.
  std::array<iovec, kWriteAllBatch> vectors{};
  std::size_t count = 0;
  for (std::string_view piece : pieces) {
    if (piece.empty()) continue;
    if (count == vectors.size()) {
      if (const int error = WriteVectors(calls, fd, vectors.data(), count); error != 0) {
        return error;
      }
      count = 0;
    }
    vectors[count++] = iovec{const_cast<char*>(piece.data()), piece.size()};
  }
  return count == 0 ? 0 : WriteVectors(calls, fd, vectors.data(), count);
}

int WriteAll(int fd, std::initializer_list<std::string_view> pieces) {
  return WriteAllThrough(WriteCalls{.writev = ::writev, .poll = ::poll}, fd, pieces);
}

std::string ErrorText(int error) {
  std::string text = std::strerror(error);
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace otpad

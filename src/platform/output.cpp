#include "platform/output.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <vector>

namespace otpad {

int WriteAll(int fd, std::initializer_list<std::string_view> pieces) {
  std::vector<iovec> vectors;
  vectors.reserve(pieces.size());
  for (std::string_view piece : pieces) {
    if (piece.empty()) continue;
    vectors.push_back(iovec{const_cast<char*>(piece.data()), piece.size()});
  }
  std::size_t next = 0;
  while (next < vectors.size()) {
    std::size_t count = vectors.size() - next;
    if (count > IOV_MAX) count = IOV_MAX;
    ssize_t written = writev(fd, vectors.data() + next, static_cast<int>(count));
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Step over what went out: whole pieces first, then the front of a piece cut short.
    std::size_t left = static_cast<std::size_t>(written);
    while (next < vectors.size() && left >= vectors[next].iov_len) {
      left -= vectors[next].iov_len;
      ++next;
    }
    if (left > 0) {
      vectors[next].iov_base = static_cast<char*>(vectors[next].iov_base) + left;
      vectors[next].iov_len -= left;
    }
  }
  return 0;
}

std::string ErrorText(int error) {
  std::string text = std::strerror(error);
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace otpad

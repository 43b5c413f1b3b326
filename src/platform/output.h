// SPDX-License-Identifier: MIT
#pragma once

#include <poll.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace otpad {

// Writes the pieces to `fd` in order and whole, and returns 0; or returns the errno of the call
// that failed, after which an unknown front part of the pieces may have been written. Up to
// kWriteAllBatch pieces (empty ones do not count) go out as one write: one writev call, continued
// after a partial write or an interruption until everything is out; more pieces go out in batches
// of that many, one after another. A descriptor in non-blocking mode that is full is waited for
// with poll, without a time limit; its flags are left as they are, since other processes may share
// them. A writev that takes nothing of what is left fails with EIO. SIGPIPE is left at whatever
// action the process has, so a closed pipe normally ends the process. Never allocates memory, so
// it can report that memory ran out.
int WriteAll(int fd, std::initializer_list<std::string_view> pieces);

// How many pieces WriteAll hands to one writev.
inline constexpr std::size_t kWriteAllBatch = 16;

// The system calls behind WriteAll, so that tests can make them misbehave. Both answer as the
// system's calls do: a count, or -1 with errno set.
struct WriteCalls {
  ssize_t (*writev)(int fd, const iovec* vectors, int count);
  int (*poll)(pollfd* fds, nfds_t count, int timeout);
};

// WriteAll through `calls` instead of the system's calls; WriteAll is this with writev and poll.
int WriteAllThrough(const WriteCalls& calls, int fd,
                    std::initializer_list<std::string_view> pieces);

// The system's text for an errno value in lower case, as the program's messages show it:
// "no space left on device".
std::string ErrorText(int error);

}  // namespace otpad

// SPDX-License-Identifier: MIT
#include "sheet/streams_aside.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace otpad::sheet {

StreamsAside::StreamsAside() {
  // Standard output first: when it is closed, the PDF has nowhere to go, and /dev/null, opened
  // in its place, must not take it.
  out_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (out_ < 0) {
    error_ = errno;
    return;
  }
  err_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (err_ < 0 && errno != EBADF) {
    error_ = errno;
    close(out_);
    return;
  }
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) {
    error_ = errno;
    close(out_);
    if (err_ >= 0) close(err_);
    return;
  }
  const bool aside = dup2(null, STDOUT_FILENO) >= 0 && dup2(null, STDERR_FILENO) >= 0;
  if (!aside) error_ = errno;
  if (null != STDOUT_FILENO && null != STDERR_FILENO) close(null);
  if (!aside) Restore();
}

StreamsAside::~StreamsAside() {
  if (error_ != 0) return;
  // What the libraries left in the C library's buffers goes to /dev/null; a failure to write it
  // there loses nothing.
  static_cast<void>(std::fflush(stdout));
  static_cast<void>(std::fflush(stderr));
  Restore();
}

void StreamsAside::Restore() const {
  dup2(out_, STDOUT_FILENO);
  close(out_);
  if (err_ >= 0) {
    dup2(err_, STDERR_FILENO);
    close(err_);
  } else {
    close(STDERR_FILENO);
  }
}

}  // namespace otpad::sheet

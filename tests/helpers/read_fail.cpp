// SPDX-License-Identifier: MIT
// read_fail.so: an LD_PRELOAD shim that makes a program's reads of one file fail part way, as a
// disk that gives an I/O error does: once OTPAD_READ_FAIL_AFTER bytes (0 if unset) have been read
// from it, every read of it fails with EIO.
//
//   OTPAD_READ_FAIL_FD=N        the file is descriptor N as the program starts (0: standard input)
//   OTPAD_READ_FAIL_PATH=SUFFIX or the file the program opens under a name that ends in SUFFIX
//   OTPAD_READ_FAIL_AFTER=BYTES how much of it reads as it is

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

int failing_fd = -1;
const char* failing_path = nullptr;
unsigned long long allowed = 0;
unsigned long long done = 0;

__attribute__((constructor)) void Start() {
  if (const char* fd = std::getenv("OTPAD_READ_FAIL_FD")) failing_fd = std::atoi(fd);
  failing_path = std::getenv("OTPAD_READ_FAIL_PATH");
  if (const char* after = std::getenv("OTPAD_READ_FAIL_AFTER"))
    allowed = std::strtoull(after, nullptr, 10);
}

bool Named(const char* path) {
  if (failing_path == nullptr || path == nullptr) return false;
  const std::size_t length = std::strlen(path);
  const std::size_t suffix = std::strlen(failing_path);
  return length >= suffix && std::strcmp(path + length - suffix, failing_path) == 0;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The real `name` (open or open64) called with the file's mode where it creates one; the
// descriptor is the failing one when the path is the one named.
int Opened(const char* name, const char* path, int flags, va_list arguments) {
  const mode_t mode = (flags & O_CREAT) != 0 ? va_arg(arguments, mode_t) : 0;
  const auto next = Next<int (*)(const char*, int, ...)>(name);
  const int fd = next(path, flags, mode);
  if (fd >= 0 && Named(path)) failing_fd = fd;
  return fd;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int fd = Opened("open", path, flags, arguments);
  va_end(arguments);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int fd = Opened("open64", path, flags, arguments);
  va_end(arguments);
  return fd;
}

ssize_t read(int fd, void* buffer, std::size_t count) {
  static const auto next = Next<ssize_t (*)(int, void*, std::size_t)>("read");
  if (fd != failing_fd || failing_fd < 0) return next(fd, buffer, count);
  if (done >= allowed) {
    errno = EIO;
    return -1;
  }
  if (count > allowed - done) count = static_cast<std::size_t>(allowed - done);
  const ssize_t got = next(fd, buffer, count);
  if (got > 0) done += static_cast<unsigned long long>(got);
  return got;
}

}  // extern "C"

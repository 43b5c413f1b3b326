// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace otpad {

// Fills the whole span with random bytes, or does not return.
using RandomFill = std::function<void(std::span<std::uint8_t>)>;

// The system calls behind the random source, so that tests can make them fail.
struct KernelCalls {
  ssize_t (*getrandom)(void* buffer, std::size_t length, unsigned int flags);
  int (*open)(const char* path, int flags);
  ssize_t (*read)(int fd, void* buffer, std::size_t length);
  int (*close)(int fd);
  int (*fstat)(int fd, struct stat* status);
  // fcntl(fd, F_SETFL, ...) with O_NONBLOCK cleared; 0 or -1 with errno.
  int (*clear_nonblock)(int fd);
  // ioctl(fd, RNDGETENTCNT, ...): 0 when fd is the kernel's random device, else -1 with errno.
  int (*entropy_count)(int fd);
  // getrandom without a system call (the vDSO's), or nullptr for none.
  ssize_t (*fast_getrandom)(void* buffer, std::size_t length, unsigned int flags) = nullptr;
};
KernelCalls RealKernelCalls();

// The kernel's cryptographically secure generator. A request goes to getrandom (flags 0); when
// that fails or comes back short, the request is served from /dev/urandom, opened on first need
// (close-on-exec, not following a symbolic link, never waiting on a FIFO) and kept open. Only the
// kernel's random device may serve: a character device that answers RNDGETENTCNT. Anything else
// in its place (a file, /dev/zero, a FIFO, a directory) is a failure, never a source. After
// getrandom reports ENOSYS it is not asked again. The first request probes getrandom without
// waiting (of a first request of more than 16 KiB, only the first 256 bytes); if the pool is not
// ready, or the probe is refused for any reason but ENOSYS, it asks again without flags, and if
// that has waited `warn_after` for the kernel, `warn` is called once. A probe that comes back
// short leaves the rest of the request to the device. Once a getrandom system call has filled a
// probe or a request, the rest and later requests try fast_getrandom first; the first time it
// fails or comes back short, it is dropped and what it was asked for goes to getrandom.
class SecureRandom {
 public:
  SecureRandom(KernelCalls calls, std::chrono::milliseconds warn_after, std::function<void()> warn);
  SecureRandom(const SecureRandom&) = delete;
  SecureRandom& operator=(const SecureRandom&) = delete;

  // Fills `out` whole. Returns nothing on success, else the failure's text, for example
  // "open /dev/urandom: no such file or directory", "open /dev/urandom: not a random device",
  // "read /dev/urandom: ..." or "EOF" (the device gave nothing; "unexpected EOF" when it stopped
  // part way).
  std::optional<std::string> Fill(std::span<std::uint8_t> out);

 private:
  std::optional<std::string> FillFromDevice(std::span<std::uint8_t> out);
  // Opens the device and checks that it is the kernel's random device; the failure's text if not.
  std::optional<std::string> OpenDevice();
  // Both return how many bytes of `out`, from the front, getrandom filled (0 when it failed).
  std::size_t GetrandomFirst(std::span<std::uint8_t> out);
  std::size_t Getrandom(std::span<std::uint8_t> out);
  // Fills `out` whole from fast_getrandom and returns true, or returns false (and drops it).
  bool FastGetrandom(std::span<std::uint8_t> out);
  // Lets fast_getrandom serve, if there is one and it has not been dropped.
  void PoolIsReady();

  KernelCalls calls_;
  std::chrono::milliseconds warn_after_;
  std::function<void()> warn_;
  bool first_request_done_ = false;
  bool getrandom_missing_ = false;
  enum class FastPath { kNotYet, kInUse, kDropped } fast_path_ = FastPath::kNotYet;
  int device_fd_ = -1;
};

// Fills `out` from the process's one SecureRandom, which calls WarnOfSlowRandomSource when it has
// waited a minute for the kernel. On failure ends the process with the crash report
// (DieOfRandomFailure, crash_report.h), status 2.
void SecureRandomBytes(std::span<std::uint8_t> out);

// Writes texts::kRandomSlowWarning to standard error: on standard output it would open the pad.
void WarnOfSlowRandomSource();

#ifdef OTPAD_TEST_SEAMS
// Makes SecureRandomBytes take its bytes from `fill` instead of the kernel; an empty function
// restores the kernel. Only in the build for tests and fuzz targets, never in the program.
void testOnlySetRandomFill(RandomFill fill);
#endif

}  // namespace otpad

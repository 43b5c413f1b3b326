// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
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
  // The monotonic clock, read only to measure the two ways to getrandom against each other.
  std::chrono::steady_clock::time_point (*now)();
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
//
// Which of the two is faster depends on the kernel, not on a rule that holds on every version, so
// a large pad measures it: the requests after the first kMeasureAfter bytes asked for, while
// fast_getrandom serves, go to the two in turn, fast_getrandom first, kTries tries each of at
// least kTryBytes (a try is whole requests), and the one whose better try took less time a byte
// serves from then on (fast_getrandom when they are equal): fast_getrandom is dropped when the
// system call is faster. Before kMeasureAfter bytes the clock is never read. Where the system call
// fails or comes back short in its turn, the measurement ends there and fast_getrandom goes on.
class SecureRandom {
 public:
  // Where the slower way is the one in turn, a try costs the difference of the two on its bytes:
  // some tens of microseconds for a try of the chunk loops' 64 KiB, a hundredth or two of a pad
  // that lasts past the measurement (64 KiB and four tries: 80,000 chunks or more). The first
  // request is not measured: fast_getrandom is set up in it (its state mapped and seeded), which
  // would weigh against it. The better of two tries each leaves out a try slowed by the rest of
  // the machine. Requests take 0.1 microseconds each beside their bytes at most, so a try of 64
  // KiB is timed as the pad's requests run.
  static constexpr std::size_t kMeasureAfter = std::size_t{64} << 10;
  static constexpr std::size_t kTryBytes = std::size_t{64} << 10;
  static constexpr int kTries = 2;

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
  // Fills `out` from getrandom, and what it leaves from the device.
  std::optional<std::string> FillBySystemCall(std::span<std::uint8_t> out);
  // Opens the device and checks that it is the kernel's random device; the failure's text if not.
  std::optional<std::string> OpenDevice();
  // Both return how many bytes of `out`, from the front, getrandom filled (0 when it failed).
  std::size_t GetrandomFirst(std::span<std::uint8_t> out);
  std::size_t Getrandom(std::span<std::uint8_t> out);
  // Fills `out` whole from fast_getrandom and returns true, or returns false (and drops it).
  bool FastGetrandom(std::span<std::uint8_t> out);
  // Lets fast_getrandom serve, if there is one and it has not been dropped.
  void PoolIsReady();
  // Fills `out` in a turn of the measurement.
  std::optional<std::string> FillMeasured(std::span<std::uint8_t> out);
  // Adds a request that took `time` for `bytes` to the try under way.
  void Measured(std::chrono::steady_clock::duration time, std::size_t bytes);

  KernelCalls calls_;
  std::chrono::milliseconds warn_after_;
  std::function<void()> warn_;
  bool first_request_done_ = false;
  bool getrandom_missing_ = false;
  enum class FastPath { kNotYet, kInUse, kDropped } fast_path_ = FastPath::kNotYet;
  int device_fd_ = -1;
  std::size_t asked_ = 0;  // bytes asked for so far, up to the measurement
  // The measurement: tries ended (even ones fast_getrandom's, odd ones the system call's), the
  // try under way, and each way's least time a byte.
  int tries_ended_ = 0;
  std::chrono::steady_clock::duration try_time_{};
  std::size_t try_bytes_ = 0;
  double best_[2] = {std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::infinity()};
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

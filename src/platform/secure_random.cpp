// SPDX-License-Identifier: MIT
#include "platform/secure_random.h"

#include <fcntl.h>
#include <linux/random.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/crash_report.h"
#include "platform/output.h"
#include "platform/vdso_getrandom.h"
#include "texts.h"

namespace otpad {
namespace {

constexpr const char* kDevicePath = "/dev/urandom";
// Once the pool is ready, getrandom answers a request of up to 256 bytes whole, uninterrupted.
constexpr std::size_t kProbeBytes = 256;
// A first request up to this size goes whole to the system call: up to about here, the first use
// of the faster way (its state mapped and seeded) costs more than the system call's dearer bytes.
constexpr std::size_t kWholeFirstRequestUpTo = std::size_t{16} << 10;

// Calls `warn` once if it is still alive `after` from its construction. Destroying it stops the
// timer thread and waits for it, so `warn` has returned or will never run once the destructor
// has. A wait that ends just as `after` is up can still be warned of: if the timer takes the lock
// before the destructor does, `warn` runs, and the destructor waits for it.
class OneShotWarning {
 public:
  OneShotWarning(std::chrono::milliseconds after, const std::function<void()>& warn) {
    try {
      thread_ = std::thread([this, after, &warn] {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, after, [this] { return stopped_; })) return;
        lock.unlock();
        if (warn) warn();
      });
    } catch (const std::system_error&) {
      // Without a thread there is no warning; the request itself still goes ahead.
    } catch (const std::bad_alloc&) {
      // The same when there is no memory for the thread's start.
    }
  }
  OneShotWarning(const OneShotWarning&) = delete;
  OneShotWarning& operator=(const OneShotWarning&) = delete;
  ~OneShotWarning() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopped_ = false;
  std::thread thread_;
};

}  // namespace

KernelCalls RealKernelCalls() {
  return KernelCalls{
      .getrandom = ::getrandom,
      // open is variadic, so it needs a wrapper of the fixed shape.
      .open = [](const char* path, int flags) { return ::open(path, flags); },
      .read = ::read,
      .close = ::close,
      .fstat = ::fstat,
      .clear_nonblock =
          [](int fd) {
            const int flags = ::fcntl(fd, F_GETFL);
            if (flags < 0) return -1;
            return ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
          },
      .entropy_count =
          [](int fd) {
            int count = 0;
            return ::ioctl(fd, RNDGETENTCNT, &count);
          },
      .now = std::chrono::steady_clock::now,
      .fast_getrandom = VdsoGetrandom,
  };
}

SecureRandom::SecureRandom(KernelCalls calls, std::chrono::milliseconds warn_after,
                           std::function<void()> warn)
    : calls_(calls), warn_after_(warn_after), warn_(std::move(warn)) {}

std::optional<std::string> SecureRandom::Fill(std::span<std::uint8_t> out) {
  if (out.empty()) return std::nullopt;
  if (fast_path_ == FastPath::kInUse && asked_ >= kMeasureAfter && tries_ended_ < 2 * kTries) {
    return FillMeasured(out);
  }
  if (asked_ < kMeasureAfter) asked_ += out.size();
  if (fast_path_ == FastPath::kInUse && FastGetrandom(out)) return std::nullopt;
  std::size_t filled = 0;
  if (!first_request_done_) {
    first_request_done_ = true;
    // For a large first request the probe asks for no more than getrandom always answers whole
    // once the pool is ready, so that the faster way may serve the rest.
    const std::size_t probe = out.size() > kWholeFirstRequestUpTo ? kProbeBytes : out.size();
    filled = GetrandomFirst(out.first(probe));
    if (filled < probe) return FillFromDevice(out.subspan(filled));
    PoolIsReady();
    if (filled == out.size()) return std::nullopt;
    if (fast_path_ == FastPath::kInUse && FastGetrandom(out.subspan(filled))) return std::nullopt;
  }
  return FillBySystemCall(out.subspan(filled));
}

std::optional<std::string> SecureRandom::FillBySystemCall(std::span<std::uint8_t> out) {
  const std::size_t filled = getrandom_missing_ ? 0 : Getrandom(out);
  if (filled == out.size()) {
    PoolIsReady();
    return std::nullopt;
  }
  return FillFromDevice(out.subspan(filled));
}

void SecureRandom::PoolIsReady() {
  // A system call has filled a request, so the pool is ready and the faster way may serve from
  // now on. Never before: whether getrandom works (or a filter refuses it) is the system call's
  // to say.
  if (fast_path_ == FastPath::kNotYet && calls_.fast_getrandom != nullptr) {
    fast_path_ = FastPath::kInUse;
  }
}

std::optional<std::string> SecureRandom::FillMeasured(std::span<std::uint8_t> out) {
  const std::chrono::steady_clock::time_point start = calls_.now();
  if (tries_ended_ % 2 == 0) {
    if (FastGetrandom(out)) {
      Measured(calls_.now() - start, out.size());
      return std::nullopt;
    }
    // Dropped: the system call serves this request and every later one, as without the fast way.
    return FillBySystemCall(out);
  }
  const std::size_t filled = getrandom_missing_ ? 0 : Getrandom(out);
  if (filled == out.size()) {
    Measured(calls_.now() - start, out.size());
    return std::nullopt;
  }
  // The system call failed or came back short: no measurement, and the fast way goes on serving.
  tries_ended_ = 2 * kTries;
  return FillFromDevice(out.subspan(filled));
}

void SecureRandom::Measured(std::chrono::steady_clock::duration time, std::size_t bytes) {
  try_time_ += time;
  try_bytes_ += bytes;
  if (try_bytes_ < kTryBytes) return;
  double& best = best_[tries_ended_ % 2];
  best = std::min(
      best, std::chrono::duration<double>(try_time_).count() / static_cast<double>(try_bytes_));
  try_time_ = {};
  try_bytes_ = 0;
  if (++tries_ended_ == 2 * kTries && best_[1] < best_[0]) fast_path_ = FastPath::kDropped;
}

bool SecureRandom::FastGetrandom(std::span<std::uint8_t> out) {
  if (calls_.fast_getrandom(out.data(), out.size(), 0) == static_cast<ssize_t>(out.size())) {
    return true;
  }
  fast_path_ = FastPath::kDropped;
  return false;
}

std::size_t SecureRandom::GetrandomFirst(std::span<std::uint8_t> out) {
  // Almost always the pool is ready and this probe answers at once, with no timer to pay for.
  ssize_t n;
  do {
    n = calls_.getrandom(out.data(), out.size(), GRND_NONBLOCK);
  } while (n < 0 && errno == EINTR);
  if (n >= 0) return static_cast<std::size_t>(n);
  if (const int error = errno; error == ENOSYS) {
    getrandom_missing_ = true;
    return 0;
  }
  // The pool is not ready (EAGAIN), or a filter refuses the flag: the call without flags is
  // still the source to ask, and it may wait for the kernel.
  const OneShotWarning warning(warn_after_, warn_);
  return Getrandom(out);
}

std::size_t SecureRandom::Getrandom(std::span<std::uint8_t> out) {
  ssize_t n;
  do {
    n = calls_.getrandom(out.data(), out.size(), 0);
  } while (n < 0 && errno == EINTR);
  if (n >= 0) return static_cast<std::size_t>(n);
  if (const int error = errno; error == ENOSYS) getrandom_missing_ = true;
  return 0;
}

std::optional<std::string> SecureRandom::OpenDevice() {
  const std::string open_failure = "open " + std::string(kDevicePath) + ": ";
  int fd;
  // O_NONBLOCK: a FIFO put in the device's place must not stop the open until a writer comes.
  do {
    fd = calls_.open(kDevicePath, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    return open_failure + ErrorText(error);
  }
  // A file or another device in its place would give the same "random" bytes to every run, or
  // none: only a character device that knows the kernel's entropy count is the real one.
  struct stat status {};
  if (calls_.fstat(fd, &status) != 0) {
    const int error = errno;
    calls_.close(fd);
    return open_failure + ErrorText(error);
  }
  if (!S_ISCHR(status.st_mode) || calls_.entropy_count(fd) != 0) {
    calls_.close(fd);
    return open_failure + std::string(texts::kNotARandomDevice);
  }
  if (calls_.clear_nonblock(fd) != 0) {
    const int error = errno;
    calls_.close(fd);
    return open_failure + ErrorText(error);
  }
  device_fd_ = fd;
  return std::nullopt;
}

std::optional<std::string> SecureRandom::FillFromDevice(std::span<std::uint8_t> out) {
  if (device_fd_ < 0) {
    if (std::optional<std::string> failure = OpenDevice()) return failure;
  }
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = calls_.read(device_fd_, out.data() + done, out.size() - done);
    if (n < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      return "read " + std::string(kDevicePath) + ": " + ErrorText(error);
    }
    if (n == 0) return std::string(done == 0 ? "EOF" : "unexpected EOF");
    done += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

#ifdef OTPAD_TEST_SEAMS
namespace {

RandomFill& ReplacedFill() {
  static RandomFill fill;
  return fill;
}

}  // namespace

void testOnlySetRandomFill(RandomFill fill) { ReplacedFill() = std::move(fill); }
#endif

void SecureRandomBytes(std::span<std::uint8_t> out) {
#ifdef OTPAD_TEST_SEAMS
  if (const RandomFill& replaced = ReplacedFill()) {
    replaced(out);
    return;
  }
#endif
  static SecureRandom source(RealKernelCalls(), std::chrono::seconds(60), WarnOfSlowRandomSource);
  if (std::optional<std::string> failure = source.Fill(out)) DieOfRandomFailure(*failure);
}

void WarnOfSlowRandomSource() { WriteAll(STDERR_FILENO, {texts::kRandomSlowWarning}); }

}  // namespace otpad

// SPDX-License-Identifier: MIT
#include "platform/secure_random.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace otpad {
namespace {

using std::chrono::milliseconds;

// What getrandom fills and what the device fills, so a test can tell who served which byte.
constexpr std::uint8_t kFromGetrandom = 0xA1;
constexpr std::uint8_t kFromDevice = 0xD1;
constexpr std::uint8_t kFromFast = 0xF1;
constexpr int kDeviceFd = 42;

// One scripted answer of a fake call: fill `bytes` (capped at the length asked; -1: all of it),
// or fail with `error` when it is non-zero. The getrandom answer may first sleep, and either
// getrandom's answer may take `delay_us` longer on the fake clock.
struct Step {
  ssize_t bytes = -1;
  int error = 0;
  int sleep_ms = 0;
  int delay_us = 0;
};

struct GetrandomCall {
  std::size_t length;
  unsigned int flags;
};

// The fake kernel's state. The calls are plain functions, so it is static; the fixture resets it.
struct FakeKernel {
  std::vector<Step> getrandom_steps;  // answers in order; once used up, every call succeeds
  std::vector<GetrandomCall> getrandom_calls;
  int open_error = 0;
  std::vector<std::string> open_paths;
  std::vector<int> open_flags;
  std::vector<Step> read_steps;
  std::vector<std::size_t> read_lengths;
  std::vector<int> read_fds;
  // What stands at the device's path, and how the checks of it answer.
  mode_t device_mode = S_IFCHR | 0666;
  int fstat_error = 0;
  int entropy_count_error = 0;  // ENOTTY: a device that is not the random one
  int clear_nonblock_error = 0;
  std::vector<int> closed_fds;
  std::vector<int> cleared_fds;
  std::vector<Step> fast_steps;  // the same for the getrandom without a system call
  std::vector<GetrandomCall> fast_calls;
  // The fake clock, how long each getrandom takes on it a KiB asked for, and how often it is read.
  std::chrono::nanoseconds clock{0};
  std::chrono::nanoseconds getrandom_per_kib{0};
  std::chrono::nanoseconds fast_per_kib{0};
  int clock_reads = 0;
  // Who answered, in order: 'S' the system call, 'F' the fast way, 'D' the device.
  std::string callers;
  // With `numbered`, every answer's bytes are the next of one sequence that never repeats within
  // a test (instead of who filled them), and `fetched` keeps them in the order they were given.
  bool numbered = false;
  std::vector<std::uint8_t> fetched;
};
FakeKernel fake;

// The sequence's byte `n`: splitmix64's mix of n, so that any shift or swap of bytes shows.
std::uint8_t NumberedByte(std::uint64_t n) {
  std::uint64_t z = n * 0x9E3779B97F4A7C15u;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return static_cast<std::uint8_t>(z ^ (z >> 31));
}

ssize_t Answer(const std::vector<Step>& steps, std::size_t index, void* buffer, std::size_t length,
               std::uint8_t fill, char caller, std::chrono::nanoseconds per_kib = {}) {
  fake.callers += caller;
  Step step = index < steps.size() ? steps[index] : Step{};
  if (step.sleep_ms > 0) std::this_thread::sleep_for(milliseconds(step.sleep_ms));
  fake.clock +=
      per_kib * static_cast<std::int64_t>(length) / 1024 + std::chrono::microseconds(step.delay_us);
  if (step.error != 0) {
    errno = step.error;
    return -1;
  }
  std::size_t n = step.bytes < 0 ? length : std::min(length, static_cast<std::size_t>(step.bytes));
  if (fake.numbered) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    for (std::size_t i = 0; i < n; ++i) {
      bytes[i] = NumberedByte(fake.fetched.size());
      fake.fetched.push_back(bytes[i]);
    }
  } else {
    std::memset(buffer, fill, n);
  }
  return static_cast<ssize_t>(n);
}

ssize_t FakeGetrandom(void* buffer, std::size_t length, unsigned int flags) {
  std::size_t index = fake.getrandom_calls.size();
  fake.getrandom_calls.push_back({length, flags});
  return Answer(fake.getrandom_steps, index, buffer, length, kFromGetrandom, 'S',
                fake.getrandom_per_kib);
}

int FakeOpen(const char* path, int flags) {
  fake.open_paths.push_back(path);
  fake.open_flags.push_back(flags);
  if (fake.open_error != 0) {
    errno = fake.open_error;
    return -1;
  }
  return kDeviceFd;
}

ssize_t FakeRead(int fd, void* buffer, std::size_t length) {
  std::size_t index = fake.read_lengths.size();
  fake.read_lengths.push_back(length);
  fake.read_fds.push_back(fd);
  return Answer(fake.read_steps, index, buffer, length, kFromDevice, 'D');
}

int FakeClose(int fd) {
  fake.closed_fds.push_back(fd);
  return 0;
}

int FakeFstat(int /*fd*/, struct stat* status) {
  if (fake.fstat_error != 0) {
    errno = fake.fstat_error;
    return -1;
  }
  *status = {};
  status->st_mode = fake.device_mode;
  return 0;
}

int FakeClearNonblock(int fd) {
  fake.cleared_fds.push_back(fd);
  if (fake.clear_nonblock_error != 0) {
    errno = fake.clear_nonblock_error;
    return -1;
  }
  return 0;
}

int FakeEntropyCount(int /*fd*/) {
  if (fake.entropy_count_error != 0) {
    errno = fake.entropy_count_error;
    return -1;
  }
  return 0;
}

ssize_t FakeFastGetrandom(void* buffer, std::size_t length, unsigned int flags) {
  std::size_t index = fake.fast_calls.size();
  fake.fast_calls.push_back({length, flags});
  return Answer(fake.fast_steps, index, buffer, length, kFromFast, 'F', fake.fast_per_kib);
}

std::chrono::steady_clock::time_point FakeNow() {
  ++fake.clock_reads;
  return std::chrono::steady_clock::time_point(fake.clock);
}

constexpr KernelCalls kFakeCalls = {
    .getrandom = FakeGetrandom,
    .open = FakeOpen,
    .read = FakeRead,
    .close = FakeClose,
    .fstat = FakeFstat,
    .clear_nonblock = FakeClearNonblock,
    .entropy_count = FakeEntropyCount,
    .now = FakeNow,
};
constexpr KernelCalls kFakeCallsWithFast = [] {
  KernelCalls calls = kFakeCalls;
  calls.fast_getrandom = FakeFastGetrandom;
  return calls;
}();

std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t value) {
  return std::vector<std::uint8_t>(n, value);
}

class SecureRandomTest : public ::testing::Test {
 protected:
  void SetUp() override { fake = FakeKernel{}; }

  // A source with a warning that would show up in warn_count_ if it fired.
  SecureRandom MakeSource(milliseconds warn_after = milliseconds(60000)) {
    return SecureRandom(kFakeCalls, warn_after, [this] { ++warn_count_; });
  }
  SecureRandom MakeSourceWithFast() {
    return SecureRandom(kFakeCallsWithFast, milliseconds(60000), [this] { ++warn_count_; });
  }

  std::atomic<int> warn_count_{0};
};

TEST_F(SecureRandomTest, GetrandomServesEveryRequestWhenItWorks) {
  SecureRandom source = MakeSource();
  std::vector<std::uint8_t> first(32), second(100);

  EXPECT_EQ(source.Fill(first), std::nullopt);
  EXPECT_EQ(source.Fill(second), std::nullopt);

  EXPECT_EQ(first, Bytes(32, kFromGetrandom));
  EXPECT_EQ(second, Bytes(100, kFromGetrandom));
  ASSERT_EQ(fake.getrandom_calls.size(), 2u);
  // Only the first request probes without blocking; later ones simply wait for the kernel.
  EXPECT_EQ(fake.getrandom_calls[0].flags, static_cast<unsigned>(GRND_NONBLOCK));
  EXPECT_EQ(fake.getrandom_calls[0].length, 32u);
  EXPECT_EQ(fake.getrandom_calls[1].flags, 0u);
  EXPECT_EQ(fake.getrandom_calls[1].length, 100u);
  EXPECT_TRUE(fake.open_paths.empty());
  EXPECT_EQ(warn_count_, 0);
}

// A failing getrandom hands the request to the device; only ENOSYS retires getrandom for good.
// A refused probe is asked again without flags before the device serves.
struct GetrandomFailureCase {
  const char* name;
  int error;
  bool failing_request_is_first;
  bool tried_again;
};

constexpr GetrandomFailureCase kGetrandomFailures[] = {
    {"ENOSYS on the probe", ENOSYS, true, false},
    {"ENOSYS on a later request", ENOSYS, false, false},
    {"EPERM on the probe and without flags", EPERM, true, true},
    {"EINVAL on the probe and without flags", EINVAL, true, true},
    {"EPERM on a later request", EPERM, false, true},
    {"EFAULT on a later request", EFAULT, false, true},
};

TEST_F(SecureRandomTest, FailingGetrandomFallsBackToTheDevice) {
  for (const GetrandomFailureCase& c : kGetrandomFailures) {
    SCOPED_TRACE(c.name);
    fake = FakeKernel{};
    if (!c.failing_request_is_first) fake.getrandom_steps.push_back(Step{});
    fake.getrandom_steps.push_back(Step{.error = c.error});
    // Any refusal of the probe but ENOSYS is asked again without flags, and refused again here.
    const bool asked_twice = c.failing_request_is_first && c.error != ENOSYS;
    if (asked_twice) fake.getrandom_steps.push_back(Step{.error = c.error});
    SecureRandom source = MakeSource();
    std::vector<std::uint8_t> out(64);
    if (!c.failing_request_is_first) {
      ASSERT_EQ(source.Fill(out), std::nullopt);
    }
    std::size_t calls_before = fake.getrandom_calls.size();

    ASSERT_EQ(source.Fill(out), std::nullopt);
    EXPECT_EQ(out, Bytes(64, kFromDevice));
    EXPECT_EQ(fake.getrandom_calls.size(), calls_before + (asked_twice ? 2 : 1));
    calls_before = fake.getrandom_calls.size();

    // The next request: getrandom again (it works now), or straight to the device.
    std::vector<std::uint8_t> next(16);
    ASSERT_EQ(source.Fill(next), std::nullopt);
    if (c.tried_again) {
      EXPECT_EQ(next, Bytes(16, kFromGetrandom));
      EXPECT_EQ(fake.getrandom_calls.size(), calls_before + 1);
    } else {
      EXPECT_EQ(next, Bytes(16, kFromDevice));
      EXPECT_EQ(fake.getrandom_calls.size(), calls_before);
    }
  }
}

// A filter may refuse the probe's flag and still allow getrandom without it: that call serves the
// first request, watched by the warning timer like a probe that found the pool not ready.
TEST_F(SecureRandomTest, RefusedProbeIsAskedAgainWithoutFlags) {
  for (const int error : {EPERM, EINVAL, EFAULT}) {
    SCOPED_TRACE("probe refused with errno " + std::to_string(error));
    fake = FakeKernel{};
    warn_count_ = 0;
    fake.getrandom_steps = {Step{.error = error}, Step{.sleep_ms = 300}};
    SecureRandom source = MakeSource(milliseconds(20));
    std::vector<std::uint8_t> out(16);

    ASSERT_EQ(source.Fill(out), std::nullopt);

    EXPECT_EQ(out, Bytes(16, kFromGetrandom));
    ASSERT_EQ(fake.getrandom_calls.size(), 2u);
    EXPECT_EQ(fake.getrandom_calls[0].flags, static_cast<unsigned>(GRND_NONBLOCK));
    EXPECT_EQ(fake.getrandom_calls[1].flags, 0u);
    EXPECT_EQ(fake.getrandom_calls[1].length, 16u);
    EXPECT_EQ(warn_count_, 1);
    EXPECT_TRUE(fake.open_paths.empty());
  }
}

TEST_F(SecureRandomTest, ShortGetrandomResultIsCompletedFromTheDevice) {
  fake.getrandom_steps = {Step{.bytes = 40}, Step{.bytes = 7}};
  SecureRandom source = MakeSource();
  std::vector<std::uint8_t> first(100), second(10);

  ASSERT_EQ(source.Fill(first), std::nullopt);
  ASSERT_EQ(source.Fill(second), std::nullopt);

  std::vector<std::uint8_t> expected = Bytes(40, kFromGetrandom);
  expected.resize(100, kFromDevice);
  EXPECT_EQ(first, expected);
  expected = Bytes(7, kFromGetrandom);
  expected.resize(10, kFromDevice);
  EXPECT_EQ(second, expected);
  // The device is asked for the rest only, and a short result does not retire getrandom.
  EXPECT_EQ(fake.read_lengths, (std::vector<std::size_t>{60, 3}));
  EXPECT_EQ(fake.getrandom_calls.size(), 2u);
}

TEST_F(SecureRandomTest, InterruptedCallsAreRepeated) {
  fake.getrandom_steps = {
      Step{.error = EINTR}, Step{.error = EINTR}, Step{}, Step{.error = EINTR}, Step{},
      Step{.error = ENOSYS}};
  fake.read_steps = {Step{.error = EINTR}, Step{.bytes = 5}, Step{.error = EINTR}, Step{}};
  SecureRandom source = MakeSource();
  std::vector<std::uint8_t> out(20);

  ASSERT_EQ(source.Fill(out), std::nullopt);  // the probe, twice interrupted
  ASSERT_EQ(source.Fill(out), std::nullopt);  // a later request, once interrupted
  EXPECT_EQ(out, Bytes(20, kFromGetrandom));
  ASSERT_EQ(fake.getrandom_calls.size(), 5u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(fake.getrandom_calls[i].flags, static_cast<unsigned>(GRND_NONBLOCK)) << i;
  }
  EXPECT_EQ(fake.getrandom_calls[3].flags, 0u);
  EXPECT_EQ(fake.getrandom_calls[4].flags, 0u);

  ASSERT_EQ(source.Fill(out), std::nullopt);  // the device, interrupted twice
  EXPECT_EQ(out, Bytes(20, kFromDevice));
  EXPECT_EQ(fake.read_lengths, (std::vector<std::size_t>{20, 20, 15, 15}));
}

TEST_F(SecureRandomTest, DeviceIsOpenedOnceAndKeptOpen) {
  fake.getrandom_steps = {Step{.error = ENOSYS}};
  SecureRandom source = MakeSource();
  std::vector<std::uint8_t> out(8);

  for (int i = 0; i < 3; ++i) ASSERT_EQ(source.Fill(out), std::nullopt);

  EXPECT_EQ(fake.open_paths, std::vector<std::string>{"/dev/urandom"});
  // Not following a link, and not waiting for a writer should a FIFO stand there; the device
  // itself is then read blocking.
  EXPECT_EQ(fake.open_flags, std::vector<int>{O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK});
  EXPECT_EQ(fake.cleared_fds, std::vector<int>{kDeviceFd});
  EXPECT_EQ(fake.read_fds, (std::vector<int>{kDeviceFd, kDeviceFd, kDeviceFd}));
  EXPECT_TRUE(fake.closed_fds.empty());
}

TEST_F(SecureRandomTest, DeviceReadsContinueUntilTheRequestIsFull) {
  fake.getrandom_steps = {Step{.error = ENOSYS}};
  fake.read_steps = {Step{.bytes = 1}, Step{.bytes = 30}, Step{.bytes = 2}};
  SecureRandom source = MakeSource();
  std::vector<std::uint8_t> out(64);

  ASSERT_EQ(source.Fill(out), std::nullopt);
  EXPECT_EQ(out, Bytes(64, kFromDevice));
  EXPECT_EQ(fake.read_lengths, (std::vector<std::size_t>{64, 63, 33, 31}));
}

// Whatever stands at /dev/urandom must be the kernel's random device before a byte is read from
// it; anything else is closed again and reported, and the same report comes at every request.
struct DeviceCheckCase {
  const char* name;
  mode_t mode;
  int fstat_error;
  int entropy_count_error;
  int clear_nonblock_error;
  std::string failure;
};

TEST_F(SecureRandomTest, OnlyTheKernelsRandomDeviceServes) {
  const std::string kNotRandom = "open /dev/urandom: not a random device";
  const DeviceCheckCase cases[] = {
      {"regular file", S_IFREG | 0644, 0, 0, 0, kNotRandom},
      {"FIFO", S_IFIFO | 0644, 0, 0, 0, kNotRandom},
      {"directory", S_IFDIR | 0755, 0, 0, 0, kNotRandom},
      {"block device", S_IFBLK | 0660, 0, 0, 0, kNotRandom},
      {"other character device (/dev/zero)", S_IFCHR | 0666, 0, ENOTTY, 0, kNotRandom},
      {"fstat fails", S_IFCHR | 0666, EIO, 0, 0, "open /dev/urandom: input/output error"},
      {"O_NONBLOCK cannot be cleared", S_IFCHR | 0666, 0, 0, EBADF,
       "open /dev/urandom: bad file descriptor"},
  };
  for (const DeviceCheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    fake = FakeKernel{};
    fake.getrandom_steps = {Step{.error = ENOSYS}};
    fake.device_mode = c.mode;
    fake.fstat_error = c.fstat_error;
    fake.entropy_count_error = c.entropy_count_error;
    fake.clear_nonblock_error = c.clear_nonblock_error;
    SecureRandom source = MakeSource();
    std::vector<std::uint8_t> out(32, 0);

    EXPECT_EQ(source.Fill(out), c.failure);
    EXPECT_EQ(source.Fill(out), c.failure);
    EXPECT_TRUE(fake.read_lengths.empty()) << "read from what is not the device";
    EXPECT_EQ(out, Bytes(32, 0));
    EXPECT_EQ(fake.closed_fds, (std::vector<int>{kDeviceFd, kDeviceFd}));
  }
}

struct DeviceFailureCase {
  const char* name;
  int open_error;
  std::vector<Step> getrandom_steps;
  std::vector<Step> read_steps;
  std::string failure;
};

TEST_F(SecureRandomTest, DeviceFailuresAreReportedAsText) {
  const Step kEnosys{.error = ENOSYS};
  const DeviceFailureCase cases[] = {
      {"missing device", ENOENT, {kEnosys}, {}, "open /dev/urandom: no such file or directory"},
      {"unreadable device", EACCES, {kEnosys}, {}, "open /dev/urandom: permission denied"},
      {"device is a symbolic link",
       ELOOP,
       {kEnosys},
       {},
       "open /dev/urandom: too many levels of symbolic links"},
      {"read error", 0, {kEnosys}, {Step{.error = EIO}}, "read /dev/urandom: input/output error"},
      {"read error after some bytes",
       0,
       {kEnosys},
       {Step{.bytes = 3}, Step{.error = EIO}},
       "read /dev/urandom: input/output error"},
      {"no data at all", 0, {kEnosys}, {Step{.bytes = 0}}, "EOF"},
      {"data stops part way",
       0,
       {kEnosys},
       {Step{.bytes = 10}, Step{.bytes = 0}},
       "unexpected EOF"},
      // Bytes from getrandom do not count: the device itself gave nothing.
      {"no data after a short getrandom", 0, {Step{.bytes = 10}}, {Step{.bytes = 0}}, "EOF"},
  };
  for (const DeviceFailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    fake = FakeKernel{};
    fake.open_error = c.open_error;
    fake.getrandom_steps = c.getrandom_steps;
    fake.read_steps = c.read_steps;
    SecureRandom source = MakeSource();
    std::vector<std::uint8_t> out(32);

    EXPECT_EQ(source.Fill(out), c.failure);
  }
}

TEST_F(SecureRandomTest, SlowFirstRequestWarnsOnceAndStillSucceeds) {
  fake.getrandom_steps = {Step{.error = EAGAIN}, Step{.sleep_ms = 300}};
  SecureRandom source = MakeSource(milliseconds(20));
  std::vector<std::uint8_t> out(16);

  ASSERT_EQ(source.Fill(out), std::nullopt);

  EXPECT_EQ(warn_count_, 1);
  EXPECT_EQ(out, Bytes(16, kFromGetrandom));
  ASSERT_EQ(fake.getrandom_calls.size(), 2u);
  EXPECT_EQ(fake.getrandom_calls[0].flags, static_cast<unsigned>(GRND_NONBLOCK));
  EXPECT_EQ(fake.getrandom_calls[1].flags, 0u);  // the call that waits for the pool
}

TEST_F(SecureRandomTest, FirstRequestThatWaitsBrieflyDoesNotWarn) {
  fake.getrandom_steps = {Step{.error = EAGAIN}, Step{}};
  SecureRandom source = MakeSource(milliseconds(60000));
  std::vector<std::uint8_t> out(16);

  ASSERT_EQ(source.Fill(out), std::nullopt);
  EXPECT_EQ(warn_count_, 0);
  EXPECT_EQ(fake.getrandom_calls.size(), 2u);
}

TEST_F(SecureRandomTest, OnlyAWaitingFirstRequestCanWarn) {
  // The probe succeeds, so no timer runs even with no patience at all; a later request that
  // blocks in the kernel is not watched either.
  fake.getrandom_steps = {Step{}, Step{.sleep_ms = 50}};
  SecureRandom source = MakeSource(milliseconds(0));
  std::vector<std::uint8_t> out(16);

  ASSERT_EQ(source.Fill(out), std::nullopt);
  ASSERT_EQ(source.Fill(out), std::nullopt);
  EXPECT_EQ(warn_count_, 0);
}

// The getrandom without a system call takes over only once a system call has filled a request:
// before that the kernel's pool may not be ready, and a filter that refuses the system call must
// still be obeyed.
TEST_F(SecureRandomTest, FastGetrandomServesRequestsAfterTheFirstSystemCall) {
  SecureRandom source = MakeSourceWithFast();
  std::vector<std::uint8_t> first(32), second(100), third(7);

  ASSERT_EQ(source.Fill(first), std::nullopt);
  ASSERT_EQ(source.Fill(second), std::nullopt);
  ASSERT_EQ(source.Fill(third), std::nullopt);

  EXPECT_EQ(first, Bytes(32, kFromGetrandom));
  EXPECT_EQ(second, Bytes(100, kFromFast));
  EXPECT_EQ(third, Bytes(7, kFromFast));
  ASSERT_EQ(fake.getrandom_calls.size(), 1u);
  EXPECT_EQ(fake.getrandom_calls[0].flags, static_cast<unsigned>(GRND_NONBLOCK));
  ASSERT_EQ(fake.fast_calls.size(), 2u);
  EXPECT_EQ(fake.fast_calls[0].length, 100u);
  EXPECT_EQ(fake.fast_calls[0].flags, 0u);
  EXPECT_EQ(fake.fast_calls[1].length, 7u);
}

struct NoSystemCallYetCase {
  const char* name;
  std::vector<Step> getrandom_steps;
  // The first of three requests that the fast way serves (1-based), or 0 for none.
  int first_fast_request;
};

TEST_F(SecureRandomTest, FastGetrandomWaitsForASystemCallThatFilledARequest) {
  const NoSystemCallYetCase cases[] = {
      {"probe refused, the call without flags works", {Step{.error = EPERM}}, 2},
      {"probe and the call without flags refused", {Step{.error = EPERM}, Step{.error = EPERM}}, 3},
      {"probe short", {Step{.bytes = 5}}, 3},
      {"getrandom missing", {Step{.error = ENOSYS}}, 0},
      {"refused every time", std::vector<Step>(4, Step{.error = EPERM}), 0},
  };
  for (const NoSystemCallYetCase& c : cases) {
    SCOPED_TRACE(c.name);
    fake = FakeKernel{};
    fake.getrandom_steps = c.getrandom_steps;
    SecureRandom source = MakeSourceWithFast();
    std::vector<std::uint8_t> out(16);

    for (int request = 0; request < 3; ++request) ASSERT_EQ(source.Fill(out), std::nullopt);

    const std::size_t fast_requests = c.first_fast_request == 0 ? 0 : 4 - c.first_fast_request;
    EXPECT_EQ(fake.fast_calls.size(), fast_requests);
    if (c.first_fast_request != 0)
      EXPECT_EQ(out, Bytes(16, kFromFast));
    else
      EXPECT_EQ(out, Bytes(16, kFromDevice));
  }
}

// At its first failure or short answer the fast way is dropped for good; that request and every
// later one go to the system call, as without it.
TEST_F(SecureRandomTest, FailingFastGetrandomIsDropped) {
  const Step failures[] = {Step{.error = EIO}, Step{.error = ENOSYS}, Step{.bytes = 3},
                           Step{.bytes = 0}};
  for (const Step& failure : failures) {
    SCOPED_TRACE(failure.error != 0 ? "error " + std::to_string(failure.error)
                                    : std::to_string(failure.bytes) + " bytes");
    fake = FakeKernel{};
    fake.fast_steps = {Step{}, failure};
    SecureRandom source = MakeSourceWithFast();
    std::vector<std::uint8_t> out(64);

    ASSERT_EQ(source.Fill(out), std::nullopt);  // the system call
    ASSERT_EQ(source.Fill(out), std::nullopt);  // the fast way
    EXPECT_EQ(out, Bytes(64, kFromFast));
    ASSERT_EQ(source.Fill(out), std::nullopt);  // the fast way fails: the system call, whole
    EXPECT_EQ(out, Bytes(64, kFromGetrandom));
    ASSERT_EQ(source.Fill(out), std::nullopt);
    EXPECT_EQ(out, Bytes(64, kFromGetrandom));

    EXPECT_EQ(fake.fast_calls.size(), 2u);
    ASSERT_EQ(fake.getrandom_calls.size(), 3u);
    EXPECT_EQ(fake.getrandom_calls[1].length, 64u);
    EXPECT_EQ(fake.getrandom_calls[1].flags, 0u);
    EXPECT_TRUE(fake.open_paths.empty());
  }
}

// A first request of more than 16 KiB: the system call is asked without waiting for its first
// 256 bytes only, and the rest goes the way of any later request. One of 16 KiB goes whole.
constexpr std::size_t kLargeFirst = (16 << 10) + 1;
constexpr std::size_t kRestOfIt = kLargeFirst - 256;

struct LargeFirstRequestCase {
  const char* name;
  std::size_t size = kLargeFirst;
  bool with_fast = true;
  std::vector<Step> getrandom_steps = {};
  std::vector<Step> fast_steps = {};
  std::size_t probe_filled = 256;  // the bytes in front that the probe filled
  std::uint8_t rest_from;          // who filled the others
  std::vector<GetrandomCall> getrandom_calls = {};
  std::vector<std::size_t> fast_lengths = {};
  std::vector<std::size_t> read_lengths = {};
};

TEST_F(SecureRandomTest, LargeFirstRequestProbesWithItsFirst256Bytes) {
  constexpr GetrandomCall kProbe{256, GRND_NONBLOCK};
  constexpr GetrandomCall kRest{kRestOfIt, 0};
  const LargeFirstRequestCase cases[] = {
      {.name = "the rest by the fast way",
       .rest_from = kFromFast,
       .getrandom_calls = {kProbe},
       .fast_lengths = {kRestOfIt}},
      {.name = "16 KiB: whole by the system call",
       .size = 16 << 10,
       .probe_filled = 16 << 10,
       .rest_from = kFromGetrandom,
       .getrandom_calls = {{16 << 10, GRND_NONBLOCK}}},
      {.name = "no fast way: the rest by the system call",
       .with_fast = false,
       .rest_from = kFromGetrandom,
       .getrandom_calls = {kProbe, kRest}},
      {.name = "the fast way fails: the rest by the system call",
       .fast_steps = {Step{.error = ENOSYS}},
       .rest_from = kFromGetrandom,
       .getrandom_calls = {kProbe, kRest},
       .fast_lengths = {kRestOfIt}},
      {.name = "the fast way and the system call short: the device",
       .getrandom_steps = {Step{}, Step{.bytes = 0}},
       .fast_steps = {Step{.bytes = 9}},
       .rest_from = kFromDevice,
       .getrandom_calls = {kProbe, kRest},
       .fast_lengths = {kRestOfIt},
       .read_lengths = {kRestOfIt}},
      {.name = "the probe finds no getrandom: the device for all",
       .getrandom_steps = {Step{.error = ENOSYS}},
       .probe_filled = 0,
       .rest_from = kFromDevice,
       .getrandom_calls = {kProbe},
       .read_lengths = {kLargeFirst}},
      {.name = "the probe short: the device for the rest",
       .getrandom_steps = {Step{.bytes = 200}},
       .probe_filled = 200,
       .rest_from = kFromDevice,
       .getrandom_calls = {kProbe},
       .read_lengths = {kLargeFirst - 200}},
  };
  for (const LargeFirstRequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    fake = FakeKernel{};
    fake.getrandom_steps = c.getrandom_steps;
    fake.fast_steps = c.fast_steps;
    SecureRandom source = c.with_fast ? MakeSourceWithFast() : MakeSource();
    std::vector<std::uint8_t> out(c.size);

    ASSERT_EQ(source.Fill(out), std::nullopt);

    std::vector<std::uint8_t> expected = Bytes(c.probe_filled, kFromGetrandom);
    expected.resize(out.size(), c.rest_from);
    EXPECT_EQ(out, expected);
    ASSERT_EQ(fake.getrandom_calls.size(), c.getrandom_calls.size());
    for (std::size_t i = 0; i < c.getrandom_calls.size(); ++i) {
      EXPECT_EQ(fake.getrandom_calls[i].length, c.getrandom_calls[i].length) << i;
      EXPECT_EQ(fake.getrandom_calls[i].flags, c.getrandom_calls[i].flags) << i;
    }
    std::vector<std::size_t> fast_lengths;
    for (const GetrandomCall& call : fake.fast_calls) fast_lengths.push_back(call.length);
    EXPECT_EQ(fast_lengths, c.fast_lengths);
    EXPECT_EQ(fake.read_lengths, c.read_lengths);
  }
}

// A large pad's requests, of 64 KiB as the chunk loops make them: which of them the two ways
// are measured on, and from which one on the faster serves.
constexpr std::size_t kBlock = 64 << 10;
constexpr std::size_t kFirstMeasured = SecureRandom::kMeasureAfter / kBlock;
constexpr std::size_t kTryRequests = SecureRandom::kTryBytes / kBlock;
constexpr std::size_t kFirstChosen = kFirstMeasured + 2 * SecureRandom::kTries * kTryRequests;
constexpr std::size_t kPadRequests = kFirstChosen + 8;
static_assert(SecureRandom::kMeasureAfter % kBlock == 0 && SecureRandom::kTryBytes % kBlock == 0);

// `step` as the answer to call `index`, and every call before it answered in full.
std::vector<Step> At(std::size_t index, Step step) {
  std::vector<Step> steps(index);
  steps.push_back(step);
  return steps;
}

// Who answers each request, as runs of requests answered alike: "SF" is a request that the
// system call and then the fast way answered, "SD" one that the device completed.
using Runs = std::vector<std::pair<std::string, std::size_t>>;

std::vector<std::string> Expand(const Runs& runs) {
  std::vector<std::string> requests;
  for (const auto& [callers, count] : runs) requests.insert(requests.end(), count, callers);
  return requests;
}

// Requests kPadRequests blocks from `source`: the callers of each, and all the bytes in order.
std::pair<std::vector<std::string>, std::vector<std::uint8_t>> FillPad(SecureRandom& source,
                                                                       std::size_t requests) {
  std::vector<std::string> callers;
  std::vector<std::uint8_t> pad;
  std::vector<std::uint8_t> block(kBlock);
  for (std::size_t i = 0; i < requests; ++i) {
    const std::size_t before = fake.callers.size();
    EXPECT_EQ(source.Fill(block), std::nullopt) << "request " << i;
    callers.push_back(fake.callers.substr(before));
    pad.insert(pad.end(), block.begin(), block.end());
  }
  return {callers, pad};
}

struct ChoiceCase {
  const char* name;
  int getrandom_ns_per_kib;
  int fast_ns_per_kib;
  std::vector<Step> getrandom_steps = {};
  std::vector<Step> fast_steps = {};
  Runs callers;
};

// The two ways take turns on the requests after the first kMeasureAfter bytes, and the faster
// serves the rest, while every rule of the source holds: a failing fast way is dropped, and a
// short system call is completed by the device. Whoever fetched them, the pad's bytes are the
// bytes fetched, in order. The calls take their time on a fake clock.
TEST_F(SecureRandomTest, TheFasterWayServesTheRestOfALargePad) {
  constexpr Step kHeldUp{.delay_us = 1'000'000};
  // The measurement, when nothing fails in it.
  const Runs measured = {{"SF", 1},           {"F", kFirstMeasured - 1}, {"F", kTryRequests},
                         {"S", kTryRequests}, {"F", kTryRequests},       {"S", kTryRequests}};
  const auto then = [&measured](const Runs& rest) {
    Runs runs = measured;
    runs.insert(runs.end(), rest.begin(), rest.end());
    return runs;
  };
  constexpr std::size_t kRest = kPadRequests - kFirstChosen;
  // The system call's calls in its two turns, after the probe, and the fast way's in its own.
  constexpr std::size_t kFirstSystemCallTry = 1;
  constexpr std::size_t kSecondSystemCallTry = 1 + kTryRequests;
  constexpr std::size_t kFirstFastTry = kFirstMeasured;
  constexpr std::size_t kSecondFastTry = kFirstMeasured + kTryRequests;
  std::vector<Step> both_system_call_tries_held_up = At(kSecondSystemCallTry, kHeldUp);
  both_system_call_tries_held_up[kFirstSystemCallTry] = kHeldUp;
  const ChoiceCase cases[] = {
      {"the system call faster", 1600, 2100, {}, {}, then({{"S", kRest}})},
      {"the fast way faster", 1600, 1000, {}, {}, then({{"F", kRest}})},
      {"as fast as each other: the fast way stays", 1600, 1600, {}, {}, then({{"F", kRest}})},
      {"the system call faster, one of its tries held up",
       1600,
       2100,
       At(kFirstSystemCallTry, kHeldUp),
       {},
       then({{"S", kRest}})},
      {"the system call faster, both its tries held up",
       1600,
       2100,
       both_system_call_tries_held_up,
       {},
       then({{"F", kRest}})},
      {"the fast way faster, one of its tries held up",
       1600,
       1000,
       {},
       At(kSecondFastTry, kHeldUp),
       then({{"F", kRest}})},
      {"the fast way fails in its turn",
       1600,
       1000,
       {},
       At(kFirstFastTry, Step{.error = EIO}),
       {{"SF", 1}, {"F", kFirstMeasured - 1}, {"FS", 1}, {"S", kPadRequests - kFirstMeasured - 1}}},
      {"the fast way fails after it was chosen",
       1600,
       1000,
       {},
       At(kSecondFastTry + kTryRequests + 3, Step{.error = EIO}),
       then({{"F", 3}, {"FS", 1}, {"S", kRest - 4}})},
      {"the system call short in its turn: the fast way stays",
       1600,
       2100,
       At(kFirstSystemCallTry, Step{.bytes = 1000}),
       {},
       {{"SF", 1},
        {"F", kFirstMeasured - 1 + kTryRequests},
        {"SD", 1},
        {"F", kPadRequests - kFirstMeasured - kTryRequests - 1}}},
      {"the system call refused in its turn: the fast way stays",
       1600,
       2100,
       At(kFirstSystemCallTry, Step{.error = EPERM}),
       {},
       {{"SF", 1},
        {"F", kFirstMeasured - 1 + kTryRequests},
        {"SD", 1},
        {"F", kPadRequests - kFirstMeasured - kTryRequests - 1}}},
      {"the system call chosen, then short: the device completes it",
       1600,
       2100,
       At(kSecondSystemCallTry + kTryRequests, Step{.bytes = 1000}),
       {},
       then({{"SD", 1}, {"S", kRest - 1}})},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    fake = FakeKernel{};
    fake.numbered = true;
    fake.getrandom_per_kib = std::chrono::nanoseconds(c.getrandom_ns_per_kib);
    fake.fast_per_kib = std::chrono::nanoseconds(c.fast_ns_per_kib);
    fake.getrandom_steps = c.getrandom_steps;
    fake.fast_steps = c.fast_steps;
    SecureRandom source = MakeSourceWithFast();

    const auto [callers, pad] = FillPad(source, kPadRequests);

    EXPECT_EQ(callers, Expand(c.callers));
    EXPECT_TRUE(pad == fake.fetched) << "the pad's bytes are not the bytes fetched, in order";
  }
}

// Pads too small for the saving to be worth a measurement, the default one among them, and a
// source without the fast way, never read the clock and never ask the system call again.
TEST_F(SecureRandomTest, NoMeasurementBelowItsThreshold) {
  struct Case {
    const char* name;
    bool with_fast;
    std::vector<std::size_t> requests;
    std::string callers;
  };
  const Case cases[] = {
      {"the default pad", true, {800}, "S"},
      {"a pad of kMeasureAfter bytes", true, std::vector<std::size_t>(kFirstMeasured, kBlock),
       "SF" + std::string(kFirstMeasured - 1, 'F')},
      // The first request's probe, and then the system call for the rest of it.
      {"no fast way", false, std::vector<std::size_t>(kPadRequests, kBlock),
       std::string(kPadRequests + 1, 'S')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake = FakeKernel{};
    fake.getrandom_per_kib = std::chrono::nanoseconds(1000);
    fake.fast_per_kib = std::chrono::nanoseconds(2000);
    SecureRandom source = c.with_fast ? MakeSourceWithFast() : MakeSource();

    for (const std::size_t size : c.requests) {
      std::vector<std::uint8_t> out(size);
      ASSERT_EQ(source.Fill(out), std::nullopt);
    }

    EXPECT_EQ(fake.callers, c.callers);
    EXPECT_EQ(fake.clock_reads, 0);
  }
}

TEST_F(SecureRandomTest, EmptyRequestTouchesNothing) {
  SecureRandom source = MakeSource();
  EXPECT_EQ(source.Fill({}), std::nullopt);
  EXPECT_TRUE(fake.getrandom_calls.empty());
  EXPECT_TRUE(fake.open_paths.empty());
}

TEST(SecureRandomRealKernelTest, FillsALargeRequest) {
  SecureRandom source(RealKernelCalls(), milliseconds(60000), [] {});
  std::vector<std::uint8_t> out(64 * 1024);
  ASSERT_EQ(source.Fill(out), std::nullopt);
  EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](std::uint8_t b) { return b != 0; }));
}

// Large enough for the measurement of the two ways and the requests after it.
TEST(SecureRandomRealKernelTest, FillsALargePadInBlocks) {
  SecureRandom source(RealKernelCalls(), milliseconds(60000), [] {});
  std::vector<std::uint8_t> previous(64 * 1024);
  std::vector<std::uint8_t> block(64 * 1024);
  for (int i = 0; i < 32; ++i) {
    ASSERT_EQ(source.Fill(block), std::nullopt) << "request " << i;
    EXPECT_NE(block, previous) << "request " << i;
    previous = block;
  }
}

TEST(SecureRandomRealKernelTest, ProcessSourceFills) {
  std::vector<std::uint8_t> out(4096);
  SecureRandomBytes(out);
  EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](std::uint8_t b) { return b != 0; }));
}

// Like the crash report, to standard error: on standard output the line would open the pad.
TEST(SecureRandomDeathTest, SlowSourceWarningGoesToStandardError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        WarnOfSlowRandomSource();
        _exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^secure random: blocked for 60 seconds waiting to read random data from the kernel\n$");
}

}  // namespace
}  // namespace otpad

namespace otpad {
namespace {

TEST(SecureRandomBytes, TestSeamReplacesAndRestoresTheKernel) {
  testOnlySetRandomFill([](std::span<std::uint8_t> out) { std::fill(out.begin(), out.end(), 7); });
  std::array<std::uint8_t, 64> bytes{};
  SecureRandomBytes(bytes);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 7), 64);

  testOnlySetRandomFill(nullptr);
  bytes.fill(7);
  SecureRandomBytes(bytes);
  EXPECT_LT(std::count(bytes.begin(), bytes.end(), 7), 64);
}

}  // namespace
}  // namespace otpad

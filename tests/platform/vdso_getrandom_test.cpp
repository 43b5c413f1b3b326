// SPDX-License-Identifier: MIT
#include "platform/vdso_getrandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace otpad {
namespace {

// Skips the test on kernels whose vDSO has no getrandom (before Linux 6.11): every call then
// fails with ENOSYS, which is what SecureRandom falls back on.
#define SKIP_WITHOUT_VDSO_GETRANDOM()                        \
  do {                                                       \
    std::uint8_t probe;                                      \
    if (VdsoGetrandom(&probe, 1, 0) < 0) {                   \
      ASSERT_EQ(errno, ENOSYS);                              \
      GTEST_SKIP() << "this kernel's vDSO has no getrandom"; \
    }                                                        \
  } while (false)

TEST(VdsoGetrandomTest, FillsRequestsOfEverySize) {
  SKIP_WITHOUT_VDSO_GETRANDOM();
  for (std::size_t size : {std::size_t{1}, std::size_t{31}, std::size_t{4096},
                           std::size_t{64 * 1024}, std::size_t{1 << 20}}) {
    SCOPED_TRACE(size);
    // Two fills of the same buffer that start from zeros: each must change most of it.
    std::vector<std::uint8_t> first(size + 1, 0), second(size + 1, 0);
    ASSERT_EQ(VdsoGetrandom(first.data(), size, 0), static_cast<ssize_t>(size));
    ASSERT_EQ(VdsoGetrandom(second.data(), size, 0), static_cast<ssize_t>(size));
    EXPECT_EQ(first.back(), 0) << "wrote past the end";
    if (size >= 31) {
      EXPECT_NE(first, second);
      EXPECT_LT(std::count(first.begin(), first.end() - 1, 0),
                static_cast<std::ptrdiff_t>(size / 64 + 8));
    }
  }
}

TEST(VdsoGetrandomTest, EmptyRequestGivesZero) {
  SKIP_WITHOUT_VDSO_GETRANDOM();
  EXPECT_EQ(VdsoGetrandom(nullptr, 0, 0), 0);
}

// Unknown flags go to the kernel, which refuses them as the system call does.
TEST(VdsoGetrandomTest, BadFlagsFailAsTheSystemCallDoes) {
  SKIP_WITHOUT_VDSO_GETRANDOM();
  std::uint8_t byte;
  EXPECT_EQ(VdsoGetrandom(&byte, 1, 0x80000000u), -1);
  EXPECT_EQ(errno, EINVAL);
}

}  // namespace
}  // namespace otpad

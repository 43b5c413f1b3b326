#include "platform/memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace otpad {
namespace {

TEST(UsableMemoryBytes, IsSomethingAndNoMoreThanThePhysicalMemory) {
  const std::uint64_t physical =
      static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGE_SIZE);
  const std::uint64_t usable = UsableMemoryBytes();
  EXPECT_GT(usable, std::uint64_t{64} << 20);
  EXPECT_LE(usable, physical);
}

}  // namespace
}  // namespace otpad

#pragma once

#include <cstdint>

namespace otpad {

// The memory this process can fill without being killed or pushing the machine into swap: the
// least of the physical memory, the limit of a memory cgroup (v2 memory.max or v1
// memory.limit_in_bytes) and what the kernel reports as available now (MemAvailable). What
// cannot be read is left out; when nothing can be read, 1 GiB is assumed.
std::uint64_t UsableMemoryBytes();

}  // namespace otpad

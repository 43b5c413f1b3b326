// SPDX-License-Identifier: MIT
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <optional>
#include <string>

namespace otpad {

// Which figure bounded UsableMemory().
enum class MemoryBound { kPhysical, kAvailable, kCgroup, kAddressSpace, kDataSize, kAssumed };
struct MemoryLimit {
  std::uint64_t bytes;
  MemoryBound bound;
};

// Which figures bound the memory: all of them, only the limits set on this process (its cgroup's
// and its rlimits), or only its rlimits.
enum class MemoryFigures { kAll, kLimits, kRlimits };

// What UsableMemory reads: the live process, or a tree of stand-in files in tests.
struct MemorySources {
  // Put in front of /proc/self/cgroup, /proc/self/mountinfo, /proc/self/status, /proc/meminfo
  // and of the cgroup mount points named in mountinfo; "" is the real file system.
  std::string root;
  // The soft RLIMIT_AS and RLIMIT_DATA, as getrlimit gives them; RLIM_INFINITY is no limit.
  std::uint64_t address_space_limit = RLIM_INFINITY;
  std::uint64_t data_size_limit = RLIM_INFINITY;
  // The machine's physical memory, when known.
  std::optional<std::uint64_t> physical_bytes;
};

// The memory this process can still fill without being killed or pushing the machine into swap,
// and which figure set it. It is the least of:
//  - the physical memory;
//  - MemAvailable from /proc/meminfo;
//  - the room left in the memory cgroup of this process and in each of its ancestors up to where
//    the hierarchy is mounted: v2 memory.max less memory.current, v1 memory.limit_in_bytes and
//    memory.stat's hierarchical_memory_limit less memory.usage_in_bytes ("max", and values of
//    2^62 or more, are no limit); of the usage, the clean page cache the kernel reclaims first
//    is not counted: inactive_file (v1: total_inactive_file) from that cgroup's memory.stat,
//    and a usage below it counts as 0;
//  - RLIMIT_AS less VmSize and RLIMIT_DATA less VmData (from /proc/self/status).
// Room is never below 0. A figure that cannot be read is left out (a usage that cannot be read
// counts as 0); when none can be read, 1 GiB is assumed. Of equal figures, a limit the user can
// change (cgroup, then address space, then data size) is the one reported. It reads a few small
// files, never blocks and never throws.
MemoryLimit UsableMemory(const MemorySources& sources) noexcept;
// The same for the live process: the real files, its own rlimits and sysconf's physical memory.
MemoryLimit UsableMemory() noexcept;

// The least room that the limits set on this process leave, by the same figures as UsableMemory
// less the machine's (MemAvailable and the physical memory): the cgroup's and the rlimits' with
// kLimits (or kAll), the rlimits' alone with kRlimits. Nothing when no limit is set or none can
// be read, or when there is no memory to read them with. For the live process, kRlimits costs
// two getrlimit calls where no rlimit is set; a cgroup is known to have a limit or not only by
// reading its files, 0.05 to 0.1 ms.
std::optional<MemoryLimit> SetLimitsRoom(const MemorySources& sources,
                                         MemoryFigures figures) noexcept;
std::optional<MemoryLimit> SetLimitsRoom(MemoryFigures figures) noexcept;

}  // namespace otpad

// SPDX-License-Identifier: MIT
#include "platform/memory.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace otpad {
namespace {

// Checks the figure for usable memory, and which limit set it, against small copies of /proc and
// /sys/fs/cgroup written to a temporary directory. The text builders at the top produce the
// kernel's file formats, and each table row combines them with rlimits, a physical memory size and
// the expected answer. For each row a test writes the files into a FixtureTree, points
// MemorySources at its root and compares the result. A Deadline set up before the loop ends the
// process if a lookup hangs. The last test alone asks about the real machine, so it can only check
// a range.
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
// The same 64 GiB as the MemTotal line that MemInfo writes. It is the default of Row::physical and
// is larger than the answer of each row that keeps it, so physical memory decides a result only
// where a row sets its own size.
constexpr std::uint64_t kPhysical = 64 * kGiB;
// What cgroup v1 shows when no limit is set.
const std::string kV1Unlimited = "9223372036854771712\n";

// Ends the number with a newline, as the kernel does in its one-value cgroup files, so that the
// parser under test has to cope with it.
std::string Line(std::uint64_t value) { return std::to_string(value) + "\n"; }

// Takes bytes and writes kB, the file's unit: 8 GiB becomes 8388608 kB. The division rounds down,
// so a value that is not a multiple of 1024 would not come back as the same number of bytes.
std::string MemInfo(std::uint64_t available) {
  // MemFree is held at 1 MiB, far below the MemAvailable values in use, so code that picked up the
  // wrong line would give a visibly wrong answer.
  return "MemTotal:       67108864 kB\nMemFree:        1024 kB\nMemAvailable:   " +
         std::to_string(available / 1024) + " kB\nBuffers:          512 kB\n";
}

// VmPeak comes first and is larger, as in the kernel's file.
std::string Status(std::uint64_t vm_size, std::uint64_t vm_data) {
  // With a vm_size of 1 GiB this writes VmPeak as 2097152 kB and VmSize as 1048576 kB. Under an
  // address space limit of 3 GiB, VmSize leaves the expected 2 GiB, while VmPeak would leave 1
  // GiB. Sizes of 0 make the whole rlimit room, which the rows about ties need for exact equality.
  return "Name:\totpad\nVmPeak:\t" + std::to_string(2 * vm_size / 1024) + " kB\nVmSize:\t" +
         std::to_string(vm_size / 1024) + " kB\nVmRSS:\t    2048 kB\nVmData:\t" +
         std::to_string(vm_data / 1024) + " kB\nVmStk:\t     132 kB\n";
}

// A cgroup v1 host with the cgroup2 hierarchy beside it, as systemd sets one up.
const std::string kHybridMounts =
    "25 30 0:23 / /proc rw,nosuid,nodev,noexec,relatime shared:14 - proc proc rw\n"
    "32 23 0:29 / /sys/fs/cgroup rw,relatime shared:9 - tmpfs tmpfs rw,mode=755\n"
    "33 32 0:30 / /sys/fs/cgroup/cpu rw,relatime shared:10 - cgroup cgroup rw,cpu\n"
    "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime shared:13 - cgroup cgroup rw,memory\n"
    "41 32 0:38 / /sys/fs/cgroup/systemd rw,relatime shared:18 - cgroup cgroup "
    "rw,xattr,name=systemd\n"
    "42 32 0:39 / /sys/fs/cgroup/unified rw,relatime shared:19 - cgroup2 cgroup2 rw\n";

// The hierarchy's root is mounted at /sys/fs/cgroup, so the cgroup path from /proc/self/cgroup is
// appended as it stands: /app is read from sys/fs/cgroup/app. The lines for / and /proc come
// first, so the right mount has to be found by its type and not by its place in the file.
const std::string kV2Mounts =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "25 22 0:23 / /proc rw,nosuid,nodev,noexec,relatime shared:14 - proc proc rw\n"
    "33 24 0:28 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:9 - cgroup2 cgroup2 "
    "rw,nsdelegate,memory_recursiveprot\n";

// A container's view: the cgroup2 hierarchy mounted from the container's own cgroup.
std::string ContainerMounts(const std::string& mount_root) {
  // The fourth field, mount_root, is the part of the hierarchy that appears at the mount point.
  // With a root of /docker/abc123, the cgroup /docker/abc123 is /sys/fs/cgroup itself, while
  // /docker/abc1234 merely shares the leading characters and lies outside the mount. The source
  // after the type reads cgroup and the type reads cgroup2, so a parser has to take the right one
  // of the two.
  return "1220 1219 0:70 / / rw,relatime - overlay overlay rw,lowerdir=/l,upperdir=/u\n"
         "1231 1220 0:28 " +
         mount_root + " /sys/fs/cgroup ro,nosuid,nodev,noexec,relatime - cgroup2 cgroup rw\n";
}

// Puts the cgroup2 mount far enough into the file that one short read does not reach it.
std::string LongMounts() {
  std::string text;
  for (int i = 0; i < 200; ++i) {
    // Each of these lines is at least 96 bytes long, so the 200 of them take up more than 19,000
    // bytes, well past 4 KiB.
    text += std::to_string(100 + i) + " 22 0:" + std::to_string(100 + i) +
            " / /run/user/1000/filler-mount-" + std::to_string(i) +
            " rw,nosuid,nodev,relatime shared:" + std::to_string(i) + " - tmpfs tmpfs rw\n";
  }
  // The mounts that matter come last; a reader that stopped after its first buffer would find no
  // cgroup hierarchy and report the available or physical memory instead.
  return text + kV2Mounts;
}

// A mountinfo of more than 1 MiB, of which only the first MiB is read, with the cgroup2 mount on
// line `cgroup_at` of its filler lines, or (cgroup_at < 0) on the line that the first MiB cuts,
// right after its type: what is read of that line would pass for the mount.
std::string MountsPastOneMiB(int cgroup_at) {
  // The 49 bytes that have to end exactly at the 1 MiB mark in the cut case. They stop after the
  // type with no space following, so every field needed to recognise the mount is already there.
  const std::string cgroup = "33 24 0:28 / /sys/fs/cgroup rw,relatime - cgroup2";
  const std::string cgroup_rest = " cgroup2 rw,nsdelegate\n";
  // Apart from the path, a line's length depends on i through the digits of 100 + i, which appear
  // twice: 134 bytes with a path of 64 while that number has three digits, 136 once it has four.
  const auto filler = [](int i, std::size_t path_bytes) {
    return std::to_string(100 + i) + " 22 0:" + std::to_string(100 + i) + " / /run/filler-" +
           std::string(path_bytes, 'x') + " rw,nosuid,nodev,relatime - tmpfs tmpfs rw\n";
  };
  std::string text;
  int i = 0;
  // Stops while up to 400 bytes are still free before the place for the cut line. The last round
  // adds at most 136 bytes to a text that had more than 400 left, so over 264 remain. That is
  // enough for one more filler line of adjustable length, and it keeps the unsigned subtractions
  // below from wrapping.
  for (; text.size() + 400 < kMiB - cgroup.size(); ++i) {
    // The whole cgroup line goes in before filler line cgroup_at, well inside the first MiB. A
    // negative cgroup_at never equals i, so the loop then writes filler alone.
    if (i == cgroup_at) text += cgroup + cgroup_rest;
    text += filler(i, 64);
  }
  // The loop stops short of 1 MiB, so these three lines are what carries the text over it. For a
  // cgroup_at of 100 the total is 1,048,600 bytes, 24 more than 1 MiB. Work it out again after
  // changing the filler text, the 400 or the number of lines here, or the file may no longer be
  // over the size that the row is about.
  if (cgroup_at >= 0) return text + filler(i, 64) + filler(i + 1, 64) + filler(i + 2, 64);
  // A last filler line that leaves exactly the cut part of the cgroup line within the first MiB.
  const std::size_t room = kMiB - cgroup.size() - text.size();
  text += filler(i, room - filler(i, 0).size());
  // The rest of the cgroup line and one more filler line lie past 1 MiB, so the file really goes
  // on after the cut.
  return text + cgroup + cgroup_rest + filler(i + 1, 64);
}

// A v2 memory.stat, in the kernel's order, with `inactive_file` bytes of reclaimable page cache.
std::string V2Stat(std::uint64_t inactive_file) {
  // The file figure is 8 MiB above inactive_file, to match the active_file below, so counting all
  // page cache as room would give 8 MiB too much. In the row with a 4 GiB limit, usage 8 MiB short
  // of it and 3993 MiB inactive, 4088 - 3993 = 95 MiB count as used, and 4096 - 95 = 4001 MiB are
  // room.
  return "anon 4194304\nfile " + std::to_string(inactive_file + 8 * kMiB) +
         "\nkernel 1048576\nshmem 0\ninactive_anon 0\nactive_anon 4194304\ninactive_file " +
         std::to_string(inactive_file) + "\nactive_file 8388608\nunevictable 0\n";
}

// A v1 memory.stat: the cgroup's own inactive_file, and total_inactive_file for it and its
// descendants.
std::string V1Stat(std::uint64_t own_inactive_file, std::uint64_t total_inactive_file) {
  // inactive_file stands before total_inactive_file and is also the tail of that name, so the key
  // has to be matched whole. For the parent in the nested row, usage is 2816 MiB with 128 own and
  // 1152 total: 3072 - (2816 - 1152) = 1408 MiB, where its own figure would give 384. The child
  // has 2048 - (1536 - 1024) = 1536 MiB, so the parent decides. The hierarchical limit says none
  // here, leaving the limit to memory.limit_in_bytes.
  return "cache " + std::to_string(own_inactive_file) + "\nrss 4194304\ninactive_anon 0\n" +
         "active_anon 4194304\ninactive_file " + std::to_string(own_inactive_file) +
         "\nactive_file 0\nhierarchical_memory_limit 9223372036854771712\ntotal_cache " +
         std::to_string(total_inactive_file) + "\ntotal_inactive_file " +
         std::to_string(total_inactive_file) + "\ntotal_active_file 0\n";
}

// One case: the inputs, then the expected answer. The rows name the fields they set, and C++
// requires those names in the order of declaration, so moving a field here means reordering the
// rows too. A field left out keeps its default.
struct Row {
  // Shown with a failure through SCOPED_TRACE. It is not used in a path, so it may hold colons,
  // slashes and spaces.
  const char* name;
  // Paths below the fixture's root, and their text.
  std::vector<std::pair<std::string, std::string>> files;
  // RLIM_INFINITY is the system's value for no limit, so a row without an rlimit tests the other
  // figures by themselves.
  std::uint64_t address_space_limit = RLIM_INFINITY;
  std::uint64_t data_size_limit = RLIM_INFINITY;
  // Empty means that the size of physical memory is unknown. With no files either, the expected
  // answer is the assumed 1 GiB.
  std::optional<std::uint64_t> physical = kPhysical;
  std::uint64_t bytes = 0;
  // Names the figure that decided the result. The rows about ties fix the order when figures are
  // equal: the cgroup comes before the address space and the available memory, and the data size
  // before the physical memory.
  MemoryBound bound = MemoryBound::kAssumed;
};

// These prefixes have no leading slash because FixtureTree::Write joins them to its root, and
// std::filesystem would let an absolute path replace that root. They and the strings above have to
// stay above kRows: objects in one source file are initialized from top to bottom, and the rows
// copy their text.
const std::string kV1Memory = "sys/fs/cgroup/memory/";
// The mount point of cgroup2 in kV2Mounts and ContainerMounts. In the container rows, files
// directly under it belong to the container's own cgroup.
const std::string kV2 = "sys/fs/cgroup/";

// The expected figure is the smallest room found, so a limit of 512 MiB with 100 MiB used gives
// 412 MiB even with 8 GiB available. Several rows plant a file with a 1 MiB limit where a wrong
// lookup would land, such as a doubled container path, a sibling reached through .. or a hierarchy
// that no mountinfo names. Reading one of them would win as the smallest figure and fail the row.
// Keep those files when editing a row; they are the point of it.
const Row kRows[] = {
    {.name = "v1: limit on the own cgroup, less its usage",
     .files = {{"proc/self/cgroup", "4:memory:/app\n3:cpu:/\n1:name=systemd:/\n0::/\n"},
               {"proc/self/mountinfo", kHybridMounts},
               {kV1Memory + "memory.limit_in_bytes", kV1Unlimited},
               {kV1Memory + "memory.usage_in_bytes", Line(5 * kGiB)},
               {kV1Memory + "app/memory.limit_in_bytes", Line(512 * kMiB)},
               {kV1Memory + "app/memory.usage_in_bytes", Line(100 * kMiB)},
               {"proc/meminfo", MemInfo(8 * kGiB)}},
     .bytes = 412 * kMiB,
     .bound = MemoryBound::kCgroup},
    {.name = "v1: limit on the parent only, less the parent's usage",
     .files = {{"proc/self/cgroup", "4:memory:/batch/job42\n0::/\n"},
               {"proc/self/mountinfo", kHybridMounts},
               {kV1Memory + "batch/memory.limit_in_bytes", Line(2 * kGiB)},
               {kV1Memory + "batch/memory.usage_in_bytes", Line(1 * kGiB)},
               {kV1Memory + "batch/job42/memory.limit_in_bytes", kV1Unlimited},
               {kV1Memory + "batch/job42/memory.usage_in_bytes", Line(100 * kMiB)}},
     .bytes = 1 * kGiB,
     .bound = MemoryBound::kCgroup},
    {.name = "v1: hierarchical_memory_limit below the cgroup's own limit",
     .files = {{"proc/self/cgroup", "4:memory:/app\n"},
               {"proc/self/mountinfo", kHybridMounts},
               {kV1Memory + "app/memory.limit_in_bytes", Line(1 * kGiB)},
               {kV1Memory + "app/memory.usage_in_bytes", Line(64 * kMiB)},
               {kV1Memory + "app/memory.stat",
                "cache 0\nrss 4096\nhierarchical_memory_limit 268435456\n"
                "hierarchical_memsw_limit 9223372036854771712\ntotal_cache 0\n"}},
     .bytes = 192 * kMiB,
     .bound = MemoryBound::kCgroup},
    {.name = "v1: the no-limit value everywhere",
     .files = {{"proc/self/cgroup", "4:memory:/app\n"},
               {"proc/self/mountinfo", kHybridMounts},
               {kV1Memory + "memory.limit_in_bytes", kV1Unlimited},
               {kV1Memory + "app/memory.limit_in_bytes", kV1Unlimited},
               {kV1Memory + "app/memory.usage_in_bytes", Line(64 * kMiB)},
               {kV1Memory + "app/memory.stat",
                "cache 0\nhierarchical_memory_limit 9223372036854771712\n"},
               {"proc/meminfo", MemInfo(8 * kGiB)}},
     .bytes = 8 * kGiB,
     .bound = MemoryBound::kAvailable},
    // With use_hierarchy (always, since Linux 5.x), a parent's limit bounds its children and is
    // in their hierarchical_memory_limit; where it says none, the walk up ends at the cgroup.
    {.name = "v1: no limit on the cgroup nor above it: the parents are not read",
     .files = {{"proc/self/cgroup", "4:memory:/batch/job42\n"},
               {"proc/self/mountinfo", kHybridMounts},
               {kV1Memory + "batch/memory.limit_in_bytes", Line(1 * kMiB)},
               {kV1Memory + "batch/job42/memory.limit_in_bytes", kV1Unlimited},
               {kV1Memory + "batch/job42/memory.usage_in_bytes", Line(64 * kMiB)},
               {kV1Memory + "batch/job42/memory.stat", V1Stat(0, 0)},
               {"proc/meminfo", MemInfo(8 * kGiB)}},
     .bytes = 8 * kGiB,
     .bound = MemoryBound::kAvailable},
    {.name = "v1: memory mounted with another controller",
     .files = {{"proc/self/cgroup", "3:cpu,memory:/app\n"},
               {"proc/self/mountinfo",
                "36 32 0:33 / /sys/fs/cgroup/cpu,memory rw,relatime - cgroup cgroup "
                "rw,cpu,memory\n"},
               {"sys/fs/cgroup/cpu,memory/app/memory.limit_in_bytes", Line(300 * kMiB)}},
     .bytes = 300 * kMiB,
     .bound = MemoryBound::kCgroup},
    {.name = "v1: below a container's mount root, walked up to the mount point",
     .files = {{"proc/self/cgroup", "4:memory:/kubepods/pod1/ctr\n"},
               {"proc/self/mountinfo",
                "36 32 0:33 /kubepods/pod1 /sys/fs/cgroup/memory ro,relatime - cgroup cgroup "
                "rw,memory\n"},
               {kV1Memory + "memory.limit_in_bytes", Line(2 * kGiB)},
               {kV1Memory + "memory.usage_in_bytes", Line(1536 * kMiB)},
               {kV1Memory + "ctr/memory.limit_in_bytes", kV1Unlimited},
               {kV1Memory + "ctr/memory.usage_in_bytes", Line(200 * kMiB)},
               {kV1Memory + "ctr/memory.stat", "hierarchical_memory_limit 2147483648\n"},
               {kV1Memory + "kubepods/pod1/ctr/memory.limit_in_bytes", Line(1 * kMiB)}},
     .bytes = 512 * kMiB,
     .bound = MemoryBound::kCgroup},
    // Nearly all of the usage is page cache: 4001 MiB of room, a pad of 349 million chunks,
    // where the usage alone would leave 8 MiB, 699,050 chunks.
    {.name = "v1: total_inactive_file is room",
     .files = {{"proc/self/cgroup", "4:memory:/app\n"},
               {"proc/self/mountinfo", kHybridMounts},
               {kV1Memory + "app/memory.limit_in_bytes", Line(4 * kGiB)},
               {kV1Memory + "app/memory.usage_in_bytes", Line(4 * kGiB - 8 * kMiB)},
               {kV1Memory + "app/memory.stat", V1Stat(3993 * kMiB, 3993 * kMiB)},
               {"proc/meminfo", MemInfo(30 * kGiB)}},
     .bytes = 4001 * kMiB,
     .bound = MemoryBound::kCgroup},
    // The parent's usage is less its own total_inactive_file, not its plain inactive_file (its
    // own pages only) nor the child's figure.
    {.name = "v1: nested, each cgroup less its own total_inactive_file",
     .files = {{"proc/self/cgroup", "4:memory:/batch/job42\n"},
               {"proc/self/mountinfo", kHybridMounts},
               {kV1Memory + "batch/memory.limit_in_bytes", Line(3 * kGiB)},
               {kV1Memory + "batch/memory.usage_in_bytes", Line(2816 * kMiB)},
               {kV1Memory + "batch/memory.stat", V1Stat(128 * kMiB, 1152 * kMiB)},
               {kV1Memory + "batch/job42/memory.limit_in_bytes", Line(2 * kGiB)},
               {kV1Memory + "batch/job42/memory.usage_in_bytes", Line(1536 * kMiB)},
               {kV1Memory + "batch/job42/memory.stat", V1Stat(1 * kGiB, 1 * kGiB)}},
     .bytes = 1408 * kMiB,
     .bound = MemoryBound::kCgroup},
    {.name = "v1: a memory.stat without total_inactive_file: the whole usage",
     .files = {{"proc/self/cgroup", "4:memory:/app\n"},
               {"proc/self/mountinfo", kHybridMounts},
               {kV1Memory + "app/memory.limit_in_bytes", Line(1 * kGiB)},
               {kV1Memory + "app/memory.usage_in_bytes", Line(300 * kMiB)},
               {kV1Memory + "app/memory.stat", "cache 209715200\ninactive_file 209715200\n"}},
     .bytes = 724 * kMiB,
     .bound = MemoryBound::kCgroup},
    {.name = "v2: memory.max on the own cgroup, no memory.current",
     .files = {{"proc/self/cgroup", "0::/system.slice/otpad.service\n"},
               {"proc/self/mountinfo", kV2Mounts},
               {kV2 + "system.slice/otpad.service/memory.max", Line(1 * kGiB)},
               {kV2 + "system.slice/memory.max", "max\n"},
               {"proc/meminfo", MemInfo(8 * kGiB)}},
     .bytes = 1 * kGiB,
     .bound = MemoryBound::kCgroup},
    {.name = "v2: memory.current subtracted",
     .files = {{"proc/self/cgroup", "0::/system.slice/otpad.service\n"},
               {"proc/self/mountinfo", kV2Mounts},
               {kV2 + "system.slice/otpad.service/memory.max", Line(1 * kGiB)},
               {kV2 + "system.slice/otpad.service/memory.current", Line(300 * kMiB)}},
     .bytes = 724 * kMiB,
     .bound = MemoryBound::kCgroup},
    {.name = "v2: inactive_file is room",
     .files = {{"proc/self/cgroup", "0::/system.slice/otpad.service\n"},
               {"proc/self/mountinfo", kV2Mounts},
               {kV2 + "system.slice/otpad.service/memory.max", Line(4 * kGiB)},
               {kV2 + "system.slice/otpad.service/memory.current", Line(4 * kGiB - 8 * kMiB)},
               {kV2 + "system.slice/otpad.service/memory.stat", V2Stat(3993 * kMiB)},
               {"proc/meminfo", MemInfo(30 * kGiB)}},
     .bytes = 4001 * kMiB,
     .bound = MemoryBound::kCgroup},
    {.name = "v2: nested, each cgroup less its own inactive_file",
     .files = {{"proc/self/cgroup", "0::/user.slice/user-1000.slice/session-2.scope\n"},
               {"proc/self/mountinfo", kV2Mounts},
               {kV2 + "user.slice/user-1000.slice/session-2.scope/memory.max", Line(2 * kGiB)},
               {kV2 + "user.slice/user-1000.slice/session-2.scope/memory.current",
                Line(1536 * kMiB)},
               {kV2 + "user.slice/user-1000.slice/session-2.scope/memory.stat", V2Stat(1 * kGiB)},
               {kV2 + "user.slice/user-1000.slice/memory.max", Line(3 * kGiB)},
               {kV2 + "user.slice/user-1000.slice/memory.current", Line(2816 * kMiB)},
               {kV2 + "user.slice/user-1000.slice/memory.stat", V2Stat(1152 * kMiB)},
               {kV2 + "user.slice/memory.max", "max\n"}},
     .bytes = 1408 * kMiB,
     .bound = MemoryBound::kCgroup},
    {.name = "v2: a memory.stat without inactive_file: the whole usage",
     .files = {{"proc/self/cgroup", "0::/app\n"},
               {"proc/self/mountinfo", kV2Mounts},
               {kV2 + "app/memory.max", Line(1 * kGiB)},
               {kV2 + "app/memory.current", Line(300 * kMiB)},
               {kV2 + "app/memory.stat", "anon 314572800\nfile 0\ninactive_anon 0\n"}},
     .bytes = 724 * kMiB,
     .bound = MemoryBound::kCgroup},
    // A directory in its place cannot be read as a file.
    {.name = "v2: an unreadable memory.stat: the whole usage",
     .files = {{"proc/self/cgroup", "0::/app\n"},
               {"proc/self/mountinfo", kV2Mounts},
               {kV2 + "app/memory.max", Line(1 * kGiB)},
               {kV2 + "app/memory.current", Line(300 * kMiB)},
               {kV2 + "app/memory.stat/inactive_file", Line(300 * kMiB)}},
     .bytes = 724 * kMiB,
     .bound = MemoryBound::kCgroup},
    // The figures are read at different moments, so the cache can have grown past the usage.
    {.name = "v2: inactive_file above the usage leaves the whole limit",
     .files = {{"proc/self/cgroup", "0::/app\n"},
               {"proc/self/mountinfo", kV2Mounts},
               {kV2 + "app/memory.max", Line(1 * kGiB)},
               {kV2 + "app/memory.current", Line(200 * kMiB)},
               {kV2 + "app/memory.stat", V2Stat(300 * kMiB)}},
     .bytes = 1 * kGiB,
     .bound = MemoryBound::kCgroup},
    {.name = "v2: usage above the limit leaves 0",
     .files = {{"proc/self/cgroup", "0::/app\n"},
               {"proc/self/mountinfo", kV2Mounts},
               {kV2 + "app/memory.max", Line(100 * kMiB)},
               {kV2 + "app/memory.current", Line(120 * kMiB)}},
     .bytes = 0,
     .bound = MemoryBound::kCgroup},
    {.name = "v2: nested, the ancestor with the least room wins",
     .files = {{"proc/self/cgroup", "0::/user.slice/user-1000.slice/session-2.scope\n"},
               {"proc/self/mountinfo", kV2Mounts},
               {kV2 + "user.slice/user-1000.slice/session-2.scope/memory.max", "max\n"},
               {kV2 + "user.slice/user-1000.slice/session-2.scope/memory.current",
                Line(100 * kMiB)},
               {kV2 + "user.slice/user-1000.slice/memory.max", Line(2 * kGiB)},
               {kV2 + "user.slice/user-1000.slice/memory.current", Line(512 * kMiB)},
               {kV2 + "user.slice/memory.max", Line(4 * kGiB)},
               {kV2 + "user.slice/memory.current", Line(3584 * kMiB)},
               {kV2 + "cgroup.procs", ""}},
     .bytes = 512 * kMiB,
     .bound = MemoryBound::kCgroup},
    {.name = "v2: max everywhere",
     .files = {{"proc/self/cgroup", "0::/user.slice/session-2.scope\n"},
               {"proc/self/mountinfo", kV2Mounts},
               {kV2 + "user.slice/session-2.scope/memory.max", "max\n"},
               {kV2 + "user.slice/session-2.scope/memory.current", Line(100 * kMiB)},
               {kV2 + "user.slice/memory.max", "max\n"},
               {"proc/meminfo", MemInfo(8 * kGiB)}},
     .bytes = 8 * kGiB,
     .bound = MemoryBound::kAvailable},
    {.name = "v2: 2^62 is no limit, one less is one",
     .files = {{"proc/self/cgroup", "0::/a/b\n"},
               {"proc/self/mountinfo", kV2Mounts},
               {kV2 + "a/b/memory.max", "4611686018427387904\n"},
               {kV2 + "a/b/memory.current", "2\n"},
               {kV2 + "a/memory.max", "4611686018427387903\n"}},
     .physical = std::nullopt,
     .bytes = (std::uint64_t{1} << 62) - 1,
     .bound = MemoryBound::kCgroup},
    {.name = "v2: a cgroup without the memory controller's files",
     .files = {{"proc/self/cgroup", "0::/app\n"},
               {"proc/self/mountinfo", kV2Mounts},
               {kV2 + "app/cgroup.procs", "1\n"},
               {"proc/meminfo", MemInfo(8 * kGiB)}},
     .bytes = 8 * kGiB,
     .bound = MemoryBound::kAvailable},
    {.name = "v2: container, the mount root prefix stripped",
     .files = {{"proc/self/cgroup", "0::/docker/abc123\n"},
               {"proc/self/mountinfo", ContainerMounts("/docker/abc123")},
               {kV2 + "memory.max", Line(768 * kMiB)},
               {kV2 + "docker/abc123/memory.max", Line(1 * kMiB)}},
     .bytes = 768 * kMiB,
     .bound = MemoryBound::kCgroup},
    {.name = "v2: container, a path beside the mount root is not seen",
     .files = {{"proc/self/cgroup", "0::/docker/abc1234\n"},
               {"proc/self/mountinfo", ContainerMounts("/docker/abc123")},
               {kV2 + "memory.max", Line(1 * kMiB)},
               {"sys/fs/cgroup4/memory.max", Line(1 * kMiB)},
               {"proc/meminfo", MemInfo(8 * kGiB)}},
     .bytes = 8 * kGiB,
     .bound = MemoryBound::kAvailable},
    {.name = "v2: a second mount of the hierarchy that shows the cgroup",
     .files = {{"proc/self/cgroup", "0::/system.slice/x.service\n"},
               {"proc/self/mountinfo",
                ContainerMounts("/docker/abc123") +
                    "1240 1220 0:28 / /host/cgroup rw,relatime - cgroup2 cgroup2 rw\n"},
               {kV2 + "memory.max", Line(1 * kMiB)},
               {"host/cgroup/system.slice/x.service/memory.max", Line(300 * kMiB)}},
     .bytes = 300 * kMiB,
     .bound = MemoryBound::kCgroup},
    {.name = "v2: a path outside the cgroup namespace (..) is not seen",
     .files = {{"proc/self/cgroup", "0::/../sibling\n"},
               {"proc/self/mountinfo", kV2Mounts},
               {kV2 + "cgroup.procs", ""},
               {"sys/fs/sibling/memory.max", Line(1 * kMiB)},
               {"proc/meminfo", MemInfo(8 * kGiB)}},
     .bytes = 8 * kGiB,
     .bound = MemoryBound::kAvailable},
    {.name = "v2: a mount point with an escaped space",
     .files = {{"proc/self/cgroup", "0::/app\n"},
               {"proc/self/mountinfo",
                "33 24 0:28 / /run/cgroup\\040v2 rw,relatime - cgroup2 cgroup2 rw\n"},
               {"run/cgroup v2/app/memory.max", Line(200 * kMiB)}},
     .bytes = 200 * kMiB,
     .bound = MemoryBound::kCgroup},
    {.name = "v2: a mount point that ends in an escaped space",
     .files = {{"proc/self/cgroup", "0::/app\n"},
               {"proc/self/mountinfo",
                "33 24 0:28 / /run/cgroup\\040 rw,relatime - cgroup2 cgroup2 rw\n"},
               {"run/cgroup /app/memory.max", Line(200 * kMiB)}},
     .bytes = 200 * kMiB,
     .bound = MemoryBound::kCgroup},
    {.name = "v2: the cgroup mount after 4 KiB of mountinfo",
     .files = {{"proc/self/cgroup", "0::/app\n"},
               {"proc/self/mountinfo", LongMounts()},
               {kV2 + "app/memory.max", Line(200 * kMiB)}},
     .bytes = 200 * kMiB,
     .bound = MemoryBound::kCgroup},
    {.name = "no /proc/self/cgroup",
     .files = {{"proc/self/mountinfo", kV2Mounts}, {"proc/meminfo", MemInfo(8 * kGiB)}},
     .bytes = 8 * kGiB,
     .bound = MemoryBound::kAvailable},
    {.name = "no mountinfo: the hierarchy is not guessed",
     .files = {{"proc/self/cgroup", "0::/app\n"},
               {kV2 + "app/memory.max", Line(1 * kMiB)},
               {"proc/meminfo", MemInfo(8 * kGiB)}},
     .bytes = 8 * kGiB,
     .bound = MemoryBound::kAvailable},
    {.name = "nothing readable",
     .files = {},
     .physical = std::nullopt,
     .bytes = 1 * kGiB,
     .bound = MemoryBound::kAssumed},
    {.name = "only the physical memory known",
     .files = {},
     .physical = 4 * kGiB,
     .bytes = 4 * kGiB,
     .bound = MemoryBound::kPhysical},
    {.name = "RLIMIT_AS less VmSize",
     .files = {{"proc/self/cgroup", "0::/app\n"},
               {"proc/self/mountinfo", kV2Mounts},
               {kV2 + "app/memory.max", Line(4 * kGiB)},
               {"proc/self/status", Status(1 * kGiB, 100 * kMiB)},
               {"proc/meminfo", MemInfo(8 * kGiB)}},
     .address_space_limit = 3 * kGiB,
     .bytes = 2 * kGiB,
     .bound = MemoryBound::kAddressSpace},
    {.name = "RLIMIT_DATA less VmData",
     .files = {{"proc/self/status", Status(1 * kGiB, 256 * kMiB)},
               {"proc/meminfo", MemInfo(8 * kGiB)}},
     .address_space_limit = 4 * kGiB,
     .data_size_limit = 1 * kGiB,
     .bytes = 768 * kMiB,
     .bound = MemoryBound::kDataSize},
    {.name = "RLIMIT_AS below what is mapped leaves 0",
     .files = {{"proc/self/status", Status(200 * kMiB, 50 * kMiB)}},
     .address_space_limit = 100 * kMiB,
     .bytes = 0,
     .bound = MemoryBound::kAddressSpace},
    {.name = "RLIMIT_DATA without /proc/self/status",
     .files = {{"proc/meminfo", MemInfo(8 * kGiB)}},
     .data_size_limit = 2 * kGiB,
     .bytes = 2 * kGiB,
     .bound = MemoryBound::kDataSize},
    {.name = "tie of cgroup, address space and available: cgroup",
     .files = {{"proc/self/cgroup", "0::/app\n"},
               {"proc/self/mountinfo", kV2Mounts},
               {kV2 + "app/memory.max", Line(8 * kGiB)},
               {"proc/self/status", Status(0, 0)},
               {"proc/meminfo", MemInfo(8 * kGiB)}},
     .address_space_limit = 8 * kGiB,
     .physical = 8 * kGiB,
     .bytes = 8 * kGiB,
     .bound = MemoryBound::kCgroup},
    {.name = "a mountinfo over 1 MiB: its whole lines are read",
     .files = {{"proc/self/cgroup", "0::/app\n"},
               {"proc/self/mountinfo", MountsPastOneMiB(100)},
               {kV2 + "app/memory.max", Line(64 * kMiB)},
               {"proc/meminfo", MemInfo(8 * kGiB)}},
     .bytes = 64 * kMiB,
     .bound = MemoryBound::kCgroup},
    // Kept, the cut line would be a cgroup2 mount at /sys/fs/cgroup whatever it went on to say.
    {.name = "a mountinfo over 1 MiB: the line cut at 1 MiB is no mount",
     .files = {{"proc/self/cgroup", "0::/app\n"},
               {"proc/self/mountinfo", MountsPastOneMiB(-1)},
               {kV2 + "app/memory.max", Line(64 * kMiB)},
               {"proc/meminfo", MemInfo(8 * kGiB)}},
     .bytes = 8 * kGiB,
     .bound = MemoryBound::kAvailable},
    {.name = "tie of data size and physical: data size",
     .files = {{"proc/self/status", Status(0, 0)}},
     .data_size_limit = 4 * kGiB,
     .physical = 4 * kGiB,
     .bytes = 4 * kGiB,
     .bound = MemoryBound::kDataSize},
};

// Ends the test process, failed, if the test is still running `seconds` from now: a walk up the
// cgroup tree or through a file that never ends is a failure, not a test that never ends.
class Deadline {
 public:
  // A process has one alarm timer and one SIGALRM action, so no two of these may be alive at once:
  // the second would replace the first one's alarm, and its end would cancel it.
  explicit Deadline(unsigned seconds) {
    struct sigaction action {};
    // The lambda captures nothing, which lets it convert to the plain function pointer that
    // sigaction takes. It may run in the middle of any other call, so it uses only write and
    // _exit, which POSIX allows in a signal handler; a stream or a gtest macro could deadlock
    // there.
    action.sa_handler = [](int) {
      // An array and not a pointer, so that sizeof gives the length without a call; the 1 taken
      // off below is the closing null character.
      constexpr char kMessage[] = "memory_test: the test is still running at its deadline\n";
      (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
      // Ends the process with a nonzero status without running destructors or exit handlers, so
      // the fixture directory of the row in progress stays on disk.
      _exit(124);
    };
    // The handler goes in before the timer starts. An alarm that fired first would meet the
    // default action and kill the process without the message.
    sigaction(SIGALRM, &action, &previous_);
    alarm(seconds);
  }
  // A copy would cancel the alarm when it was destroyed, while the first object still counted on
  // it.
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;
  ~Deadline() {
    // The timer is stopped before the old action comes back. The other way round, an alarm in
    // between would reach that old action, which by default ends the process.
    alarm(0);
    sigaction(SIGALRM, &previous_, nullptr);
  }

 private:
  // The action found at construction, put back at the end so that later tests see SIGALRM as it
  // was. The word struct is needed here, because the function sigaction hides the type of the same
  // name.
  struct sigaction previous_ {};
};

// Owns a directory that stands in for the root of the file system during one row, and removes it
// with all its contents when the row's scope ends.
class FixtureTree {
 public:
  explicit FixtureTree(const std::string& name) : root_(::testing::TempDir() + name) {
    // A directory of the same name can be left from a run that was cut off, and process ids are
    // reused. A stale file in it would add a limit that the row does not mention.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  // Two owners of one directory would mean that the first to go deletes the files under the other.
  FixtureTree(const FixtureTree&) = delete;
  FixtureTree& operator=(const FixtureTree&) = delete;
  ~FixtureTree() { std::filesystem::remove_all(root_); }

  // The path has to be relative, as an absolute one would replace the root and write outside the
  // fixture.
  void Write(const std::string& path, const std::string& text) const {
    const std::filesystem::path file = root_ / path;
    // Makes the missing directories on the way. This is also how one row gets a directory named
    // memory.stat: it writes a file inside it, and opening memory.stat as a file then yields no
    // text.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  std::string Root() const { return root_.string(); }

 private:
  std::filesystem::path root_;
};

TEST(UsableMemory, FromFixtureTrees) {
  // One limit of 60 seconds for the whole table, not for each row.
  const Deadline deadline(60);
  int index = 0;
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    // The process id keeps test runs going on at the same time apart, and the index gives each row
    // a fresh directory, so no row sees the files of the one before.
    const FixtureTree tree("otpad_memory_test_" + std::to_string(getpid()) + "_" +
                           std::to_string(index++));
    for (const auto& [path, text] : row.files) tree.Write(path, text);
    // Replaces the inputs that would otherwise describe the machine running the test: the root for
    // the files, both rlimits and the physical memory. A row's result therefore does not depend on
    // the host.
    MemorySources sources;
    sources.root = tree.Root();
    sources.address_space_limit = row.address_space_limit;
    sources.data_size_limit = row.data_size_limit;
    sources.physical_bytes = row.physical;
    const MemoryLimit limit = UsableMemory(sources);
    EXPECT_EQ(limit.bytes, row.bytes);
    // Checked besides the byte count, since the right number can come from the wrong figure, as in
    // the rows where several are equal.
    EXPECT_EQ(limit.bound, row.bound);
  }
}

// Only the limits set on the process, and of them only the rlimits when asked: never the
// machine's memory, and nothing where no limit is set.
TEST(SetLimitsRoom, FromFixtureTrees) {
  // The expected room is optional here, and a row leaves it empty where no limit is set. figures
  // has no default, so each row names the figures it asks for.
  struct LimitsRow {
    const char* name;
    MemoryFigures figures;
    std::vector<std::pair<std::string, std::string>> files;
    std::uint64_t address_space_limit = RLIM_INFINITY;
    std::optional<MemoryLimit> room;
  };
  // The cgroup has no memory.current, so its whole 1 GiB is room. The 512 MiB of available memory
  // is lower on purpose: a result of 512 MiB in the first row would show that MemAvailable had
  // been counted. The VmSize of 100 MiB turns an address space limit of 612 MiB into 512 MiB of
  // room, and one of 2 GiB into 1948 MiB.
  const std::vector<std::pair<std::string, std::string>> cgroup_of_1_gib = {
      {"proc/self/cgroup", "0::/app\n"},
      {"proc/self/mountinfo", kV2Mounts},
      {kV2 + "app/memory.max", Line(1 * kGiB)},
      {"proc/self/status", Status(100 * kMiB, 10 * kMiB)},
      {"proc/meminfo", MemInfo(512 * kMiB)}};
  const LimitsRow rows[] = {
      {.name = "the cgroup's, though less memory is available",
       .figures = MemoryFigures::kLimits,
       .files = cgroup_of_1_gib,
       .room = MemoryLimit{1 * kGiB, MemoryBound::kCgroup}},
      {.name = "kAll is kLimits",
       .figures = MemoryFigures::kAll,
       .files = cgroup_of_1_gib,
       .room = MemoryLimit{1 * kGiB, MemoryBound::kCgroup}},
      {.name = "the address space's, less than the cgroup's",
       .figures = MemoryFigures::kLimits,
       .files = cgroup_of_1_gib,
       .address_space_limit = 612 * kMiB,
       .room = MemoryLimit{512 * kMiB, MemoryBound::kAddressSpace}},
      {.name = "rlimits only: the address space's, not the cgroup's",
       .figures = MemoryFigures::kRlimits,
       .files = cgroup_of_1_gib,
       .address_space_limit = 2 * kGiB,
       .room = MemoryLimit{2 * kGiB - 100 * kMiB, MemoryBound::kAddressSpace}},
      {.name = "rlimits only, none set",
       .figures = MemoryFigures::kRlimits,
       .files = cgroup_of_1_gib,
       .room = std::nullopt},
      {.name = "no limit on the cgroup, none set",
       .figures = MemoryFigures::kLimits,
       .files = {{"proc/self/cgroup", "0::/app\n"},
                 {"proc/self/mountinfo", kV2Mounts},
                 {kV2 + "app/memory.max", "max\n"},
                 {"proc/meminfo", MemInfo(512 * kMiB)}},
       .room = std::nullopt},
  };
  const Deadline deadline(60);
  int index = 0;
  for (const LimitsRow& row : rows) {
    SCOPED_TRACE(row.name);
    const FixtureTree tree("otpad_limits_test_" + std::to_string(getpid()) + "_" +
                           std::to_string(index++));
    for (const auto& [path, text] : row.files) tree.Write(path, text);
    MemorySources sources;
    sources.root = tree.Root();
    sources.address_space_limit = row.address_space_limit;
    // Less than every room the table expects, so if the physical memory were counted it would be
    // the smallest figure and the row would fail. The rows that expect no room would get one.
    sources.physical_bytes = 256 * kMiB;
    const std::optional<MemoryLimit> room = SetLimitsRoom(sources, row.figures);
    // ASSERT and not EXPECT: it leaves the test on a mismatch, so the lines below never read an
    // expected room that is empty. The rows after a mismatch are then not run.
    ASSERT_EQ(room.has_value(), row.room.has_value());
    if (room) {
      EXPECT_EQ(room->bytes, row.room->bytes);
      EXPECT_EQ(room->bound, row.room->bound);
    }
  }
}

// Runs against the real files and limits of the host, where the exact figure is unknown and can
// change from one moment to the next.
TEST(UsableMemoryBytes, IsSomethingAndNoMoreThanThePhysicalMemory) {
  // The page count is widened to 64 bits before the multiplication, because the product can exceed
  // a 32-bit long.
  const std::uint64_t physical =
      static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGE_SIZE);
  const std::uint64_t usable = UsableMemory().bytes;
  // Assumes a host with more than 64 MiB to spare; under a tighter cgroup or rlimit this fails
  // although the calculation is right.
  EXPECT_GT(usable, std::uint64_t{64} << 20);
  // Equality is allowed, since the physical memory is itself one of the figures that can decide
  // the result.
  EXPECT_LE(usable, physical);
}

}  // namespace
}  // namespace otpad

// SPDX-License-Identifier: MIT
#include "platform/memory.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/input.h"

namespace otpad {
namespace {

// cgroups write "no limit" as a huge number (v1: 2^63 less a page); no machine has 2^62 bytes.
constexpr std::uint64_t kNoLimitFrom = std::uint64_t{1} << 62;
// mountinfo is the only file that grows large: a line per mount, and hosts can have thousands.
constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;
constexpr std::uint64_t kAssumedBytes = std::uint64_t{1} << 30;
constexpr std::uint64_t kNoRlimit = RLIM_INFINITY;

int OpenForReading(const std::string& path) {
  for (;;) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) return fd;
    const int error = errno;
    if (error != EINTR) return -1;
  }
}

// The text of a small file, or nothing if it cannot be read. Past kMaxFileBytes only the whole
// lines are kept, so that a cut line is never taken for a complete one.
std::optional<std::string> ReadSmallFile(const std::string& path) {
  const int fd = OpenForReading(path);
  if (fd < 0) return std::nullopt;
  std::string text;
  bool whole = false;
  // proc and sysfs files can come in several reads, so read until end of file.
  while (!whole && text.size() < kMaxFileBytes) {
    const std::size_t filled = text.size();
    text.resize(std::min(kMaxFileBytes, std::max<std::size_t>(4096, 2 * filled)));
    const ReadOutcome got = ReadFull(fd, std::span(text).subspan(filled));
    if (got.error != 0) {
      close(fd);
      return std::nullopt;
    }
    whole = filled + got.bytes < text.size();
    text.resize(filled + got.bytes);
  }
  close(fd);
  if (!whole) text.resize(text.rfind('\n') + 1);
  return text;
}

// Takes the text up to the next `separator` off the front of `rest`, and the separator.
std::string_view NextField(std::string_view& rest, char separator) {
  const std::size_t end = std::min(rest.find(separator), rest.size());
  const std::string_view field = rest.substr(0, end);
  rest.remove_prefix(std::min(end + 1, rest.size()));
  return field;
}

// Takes the line at the front of `rest` off it, without its newline.
std::string_view NextLine(std::string_view& rest) { return NextField(rest, '\n'); }

// Whether the comma-separated `list` has `item` as one of its entries.
bool HasItem(std::string_view list, std::string_view item) {
  while (!list.empty()) {
    if (NextField(list, ',') == item) return true;
  }
  return false;
}

std::optional<std::uint64_t> LeadingNumber(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

// The number after `key` on the line that starts with it ("MemAvailable:  123 kB" or
// "hierarchical_memory_limit 123"), or nothing.
std::optional<std::uint64_t> KeyedNumber(std::string_view text, std::string_view key) {
  while (!text.empty()) {
    std::string_view line = NextLine(text);
    if (line.substr(0, key.size()) != key) continue;
    line.remove_prefix(key.size());
    // A key is a whole word: "total_cache" is another key than "total".
    if (line.empty() || (line.front() != ' ' && line.front() != '\t')) continue;
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    return LeadingNumber(line);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> KibToBytes(std::optional<std::uint64_t> kib) {
  if (!kib || *kib > UINT64_MAX / 1024) return std::nullopt;
  return *kib * 1024;
}

std::optional<std::uint64_t> NumberInFile(const std::string& path) {
  const auto text = ReadSmallFile(path);
  if (!text) return std::nullopt;
  return LeadingNumber(*text);
}

// A cgroup limit as a number, or nothing for none: "max" does not parse as one.
std::optional<std::uint64_t> AsLimit(std::optional<std::uint64_t> value) {
  if (value && *value >= kNoLimitFrom) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> Least(std::optional<std::uint64_t> a, std::optional<std::uint64_t> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// What is left of `limit` once `used` is taken off; a usage that cannot be read counts as 0.
std::optional<std::uint64_t> Room(std::optional<std::uint64_t> limit,
                                  std::optional<std::uint64_t> used) {
  if (!limit) return std::nullopt;
  const std::uint64_t taken = used.value_or(0);
  return *limit > taken ? *limit - taken : 0;
}

// A cgroup's `usage` less the file pages on its inactive list, which the kernel reclaims before
// it kills anything: they are room (the kubelet's working set counts the same). Never below 0;
// without the figure, the whole usage.
std::optional<std::uint64_t> WorkingSet(std::optional<std::uint64_t> usage,
                                        const std::optional<std::string>& stat,
                                        std::string_view inactive_file_key) {
  if (!usage || !stat) return usage;
  const auto inactive_file = KeyedNumber(*stat, inactive_file_key);
  if (!inactive_file) return usage;
  return *usage > *inactive_file ? *usage - *inactive_file : 0;
}

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

// mountinfo writes space, tab, newline and backslash in paths as \ooo.
std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && IsOctalDigit(text[i + 1]) &&
        IsOctalDigit(text[i + 2]) && IsOctalDigit(text[i + 3])) {
      out += static_cast<char>(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) |
                               (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// `path` as seen from a mount of its hierarchy whose root is `mount_root`: "" for the mount root
// itself, "/a/b" below it, nothing when it lies outside (a cgroup namespace shows such paths
// with "..", a container's mount shows only its own subtree).
std::optional<std::string_view> BelowMountRoot(std::string_view path, std::string_view mount_root) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  for (std::string_view rest = path.substr(1); !rest.empty();) {
    if (NextField(rest, '/') == "..") return std::nullopt;
  }
  while (!mount_root.empty() && mount_root.back() == '/') mount_root.remove_suffix(1);
  if (path.substr(0, mount_root.size()) != mount_root) return std::nullopt;
  path.remove_prefix(mount_root.size());
  if (!path.empty() && path.front() != '/') return std::nullopt;
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return path;
}

struct CgroupDirectories {
  // The mount point, under MemorySources::root, with no trailing '/'.
  std::string top;
  // `top` followed by the path of the cgroup below the mount's root.
  std::string own;
};

// Where the cgroup at `path` of the memory hierarchy can be read: the cgroup2 mount for v2, the
// cgroup mount with the memory option for v1. The first mount that shows the cgroup is taken;
// nothing if none does.
std::optional<CgroupDirectories> FindCgroup(std::string_view mountinfo, bool v2,
                                            std::string_view path, const std::string& root) {
  while (!mountinfo.empty()) {
    std::string_view line = NextLine(mountinfo);
    // ID, parent ID, device, root, mount point, options, optional fields, "-", type, source,
    // super options.
    std::string_view fields[5];
    for (std::string_view& field : fields) field = NextField(line, ' ');
    const std::string_view mount_root = fields[3];
    const std::string_view mount_point = fields[4];
    const std::size_t dash = line.find(" - ");
    if (mount_point.empty() || dash == std::string_view::npos) continue;
    line.remove_prefix(dash + 3);
    const std::string_view type = NextField(line, ' ');
    NextField(line, ' ');
    const std::string_view super_options = NextField(line, ' ');
    if (v2 ? type != "cgroup2" : (type != "cgroup" || !HasItem(super_options, "memory"))) {
      continue;
    }
    const std::string unescaped_root = Unescape(mount_root);
    const auto below = BelowMountRoot(path, unescaped_root);
    if (!below) continue;
    CgroupDirectories directories;
    directories.top = root + Unescape(mount_point);
    while (!directories.top.empty() && directories.top.back() == '/') {
      directories.top.pop_back();
    }
    directories.own = directories.top;
    directories.own += *below;
    return directories;
  }
  return std::nullopt;
}

// The room left in one cgroup directory, by its own limits only. For v1, `no_limit_above` is set
// when neither the cgroup nor any ancestor has a limit: its hierarchical_memory_limit, the least of
// all of theirs, says none.
std::optional<std::uint64_t> RoomInCgroup(const std::string& directory, bool v2,
                                          bool* no_limit_above) {
  if (v2) {
    const auto limit = AsLimit(NumberInFile(directory + "/memory.max"));
    if (!limit) return std::nullopt;
    return Room(limit, WorkingSet(NumberInFile(directory + "/memory.current"),
                                  ReadSmallFile(directory + "/memory.stat"), "inactive_file"));
  }
  // v1's usage counts the cgroup's descendants too, and so do memory.stat's total_ figures; the
  // plain ones are the cgroup's own.
  auto limit = AsLimit(NumberInFile(directory + "/memory.limit_in_bytes"));
  const auto stat = ReadSmallFile(directory + "/memory.stat");
  if (stat) {
    const auto hierarchical = KeyedNumber(*stat, "hierarchical_memory_limit");
    *no_limit_above = hierarchical && !AsLimit(hierarchical) && !limit;
    limit = Least(limit, AsLimit(hierarchical));
  }
  if (!limit) return std::nullopt;
  return Room(limit, WorkingSet(NumberInFile(directory + "/memory.usage_in_bytes"), stat,
                                "total_inactive_file"));
}

// The least room in the process's memory cgroup and its ancestors up to the mount point.
std::optional<std::uint64_t> CgroupRoom(const std::string& root) {
  const auto cgroups = ReadSmallFile(root + "/proc/self/cgroup");
  if (!cgroups) return std::nullopt;
  const auto mountinfo = ReadSmallFile(root + "/proc/self/mountinfo");
  if (!mountinfo) return std::nullopt;
  std::optional<std::uint64_t> room;
  // Lines are "ID:controllers:path"; v2's is "0::path", v1 has one per hierarchy. The path may
  // hold ':' itself, so only the first two split.
  for (std::string_view rest = *cgroups; !rest.empty();) {
    std::string_view line = NextLine(rest);
    const std::string_view id = NextField(line, ':');
    const std::string_view controllers = NextField(line, ':');
    const bool v2 = id == "0" && controllers.empty();
    if (!v2 && !HasItem(controllers, "memory")) continue;
    const auto directories = FindCgroup(*mountinfo, v2, line, root);
    if (!directories) continue;
    std::string directory = directories->own;
    // Where the process's own cgroup says that no cgroup above has a limit either, the walk up
    // ends there: each level costs two files, a fifth of a default run's time together.
    for (bool no_limit_above = false; !no_limit_above;) {
      room = Least(room, RoomInCgroup(directory, v2, &no_limit_above));
      if (directory.size() <= directories->top.size()) break;
      directory.resize(directory.rfind('/'));
    }
  }
  return room;
}

std::optional<std::uint64_t> AvailableMemory(const std::string& root) {
  const auto meminfo = ReadSmallFile(root + "/proc/meminfo");
  if (!meminfo) return std::nullopt;
  return KibToBytes(KeyedNumber(*meminfo, "MemAvailable:"));
}

// What is left of a soft rlimit once the process's `used_key` figure from status is taken off.
std::optional<std::uint64_t> RlimitRoom(std::uint64_t limit,
                                        const std::optional<std::string>& status,
                                        std::string_view used_key) {
  if (limit == kNoRlimit) return std::nullopt;
  return Room(limit, status ? KibToBytes(KeyedNumber(*status, used_key)) : std::nullopt);
}

std::uint64_t SoftLimit(int resource) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0) return RLIM_INFINITY;
  return limit.rlim_cur;
}

std::optional<std::uint64_t> PhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

// The least of the figures that `figures` names; nothing when none of them can be read.
std::optional<MemoryLimit> Least(const MemorySources& sources, MemoryFigures figures) {
  // The usage figures matter only under a limit.
  const bool any_rlimit =
      sources.address_space_limit != kNoRlimit || sources.data_size_limit != kNoRlimit;
  const auto status = any_rlimit ? ReadSmallFile(sources.root + "/proc/self/status") : std::nullopt;
  const bool cgroup = figures != MemoryFigures::kRlimits;
  const bool machine = figures == MemoryFigures::kAll;
  // In order of preference on a tie: the limits a user can change come first.
  const std::pair<std::optional<std::uint64_t>, MemoryBound> candidates[] = {
      {cgroup ? CgroupRoom(sources.root) : std::nullopt, MemoryBound::kCgroup},
      {RlimitRoom(sources.address_space_limit, status, "VmSize:"), MemoryBound::kAddressSpace},
      {RlimitRoom(sources.data_size_limit, status, "VmData:"), MemoryBound::kDataSize},
      {machine ? AvailableMemory(sources.root) : std::nullopt, MemoryBound::kAvailable},
      {machine ? sources.physical_bytes : std::nullopt, MemoryBound::kPhysical},
  };
  std::optional<MemoryLimit> least;
  for (const auto& [bytes, bound] : candidates) {
    if (!bytes || (least && *bytes >= least->bytes)) continue;
    least = MemoryLimit{*bytes, bound};
  }
  return least;
}

MemorySources ThisProcess() {
  MemorySources sources;
  sources.address_space_limit = SoftLimit(RLIMIT_AS);
  sources.data_size_limit = SoftLimit(RLIMIT_DATA);
  return sources;
}

}  // namespace

MemoryLimit UsableMemory(const MemorySources& sources) noexcept {
  try {
    return Least(sources, MemoryFigures::kAll)
        .value_or(MemoryLimit{kAssumedBytes, MemoryBound::kAssumed});
  } catch (const std::bad_alloc&) {
    // Without memory for a few paths and file texts there is nothing to go on.
    return MemoryLimit{kAssumedBytes, MemoryBound::kAssumed};
  }
}

MemoryLimit UsableMemory() noexcept {
  MemorySources sources = ThisProcess();
  sources.physical_bytes = PhysicalMemory();
  return UsableMemory(sources);
}

std::optional<MemoryLimit> SetLimitsRoom(const MemorySources& sources,
                                         MemoryFigures figures) noexcept {
  try {
    return Least(sources, figures == MemoryFigures::kAll ? MemoryFigures::kLimits : figures);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<MemoryLimit> SetLimitsRoom(MemoryFigures figures) noexcept {
  return SetLimitsRoom(ThisProcess(), figures);
}

}  // namespace otpad

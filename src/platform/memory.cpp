#include "platform/memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace otpad {
namespace {

// The start of a small text file, or nothing if it cannot be read.
std::optional<std::string> ReadSmallFile(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text(4096, '\0');
  ssize_t n;
  do {
    n = read(fd, text.data(), text.size());
  } while (n < 0 && errno == EINTR);
  close(fd);
  if (n < 0) return std::nullopt;
  text.resize(static_cast<std::size_t>(n));
  return text;
}

std::optional<std::uint64_t> LeadingNumber(std::string_view text) {
  std::uint64_t value;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> PhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

// "max" (v2) and the huge number v1 shows for no limit both read as no limit.
std::optional<std::uint64_t> CgroupLimit() {
  for (const char* path :
       {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
    if (const auto text = ReadSmallFile(path)) return LeadingNumber(*text);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> AvailableMemory() {
  const auto text = ReadSmallFile("/proc/meminfo");
  if (!text) return std::nullopt;
  constexpr std::string_view kField = "MemAvailable:";
  const std::size_t at = text->find(kField);
  if (at == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(*text).substr(at + kField.size());
  rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
  const auto kib = LeadingNumber(rest);
  if (!kib) return std::nullopt;
  return *kib * 1024;
}

}  // namespace

std::uint64_t UsableMemoryBytes() {
  std::optional<std::uint64_t> usable;
  for (const auto bound : {PhysicalMemory(), CgroupLimit(), AvailableMemory()}) {
    if (bound && *bound > 0) usable = usable ? std::min(*usable, *bound) : *bound;
  }
  return usable.value_or(std::uint64_t{1} << 30);
}

}  // namespace otpad

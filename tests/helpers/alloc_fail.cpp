// SPDX-License-Identifier: MIT
// alloc_fail.so: an LD_PRELOAD shim that makes one allocation of a program fail, as it does when
// memory runs out right there.
//
//   OTPAD_FAIL_ALLOCATION=N     the Nth counted call of malloc, calloc, realloc, memalign,
//                               aligned_alloc or posix_memalign gets no memory (errno ENOMEM);
//                               the calls after it get theirs. 0 or unset: none fails.
//   OTPAD_ALLOCATION_SPARED=LIBS
//                               the libraries (colon-separated file names, as libglib-2.0.so)
//                               whose allocations are left alone: a call from one of them, or
//                               with one of them on its stack, is neither counted nor failed
//   OTPAD_ALLOCATION_SITES=FILE at exit, FILE holds one line for each counted call, in order: a
//                               number for the place it came from (its caller and theirs, three
//                               frames deep), the same for every call from the same place
//   OTPAD_ALLOCATION_TRACE=FILE the failed call's stack goes to FILE, to tell where it was
//
// A library is spared when it does not take a failed allocation as something to report: GLib
// ends the process by design, and a program that uses it can only make sure of the room before.
// The shim must be the only one to replace the allocator: it is for programs built without the
// sanitizers.

#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

std::atomic<std::uint64_t> counted{0};
std::uint64_t fail_at = 0;
int sites_fd = -1;
const char* trace_file = nullptr;

// The address ranges of the spared libraries' loaded segments.
struct Range {
  std::uintptr_t begin;
  std::uintptr_t end;
};
constexpr int kMostRanges = 64;
Range spared[kMostRanges];
int spared_ranges = 0;

// Whether the object `path` is one of the colon-separated file names of `list`.
bool Listed(const char* path, const char* list) {
  const char* slash = std::strrchr(path, '/');
  const char* name = slash == nullptr ? path : slash + 1;
  const std::size_t length = std::strlen(name);
  for (const char* entry = list; *entry != '\0';) {
    const char* end = std::strchr(entry, ':');
    const std::size_t size =
        end == nullptr ? std::strlen(entry) : static_cast<std::size_t>(end - entry);
    // A file name matches with any version after it: libglib-2.0.so matches libglib-2.0.so.0.
    if (size > 0 && size <= length && std::strncmp(name, entry, size) == 0 &&
        (name[size] == '\0' || name[size] == '.')) {
      return true;
    }
    if (end == nullptr) break;
    entry = end + 1;
  }
  return false;
}

int FindSpared(dl_phdr_info* info, std::size_t, void* list) {
  if (info->dlpi_name == nullptr || !Listed(info->dlpi_name, static_cast<const char*>(list))) {
    return 0;
  }
  for (int i = 0; i < info->dlpi_phnum && spared_ranges < kMostRanges; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_LOAD) continue;
    const std::uintptr_t begin = info->dlpi_addr + header.p_vaddr;
    spared[spared_ranges++] = Range{begin, begin + header.p_memsz};
  }
  return 0;
}

bool IsSpared(const void* address) {
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  for (int i = 0; i < spared_ranges; ++i) {
    if (a >= spared[i].begin && a < spared[i].end) return true;
  }
  return false;
}

// The sites file is written a buffer at a time, with nothing that allocates.
char sites[1 << 16];
std::size_t sites_used = 0;
// Set while the shim itself calls what may allocate: backtrace() does on its first call, when it
// loads the unwinder.
thread_local bool busy = false;

void FlushSites() {
  for (std::size_t done = 0; done < sites_used;) {
    const ssize_t n = write(sites_fd, sites + done, sites_used - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  sites_used = 0;
}

constexpr int kDepth = 64;

// The current call's stack, without this function and the replaced allocator.
struct Stack {
  void* frames[kDepth];
  int depth;
};
__attribute__((noinline)) Stack Backtrace() {
  busy = true;
  Stack stack;
  stack.depth = backtrace(stack.frames, kDepth);
  busy = false;
  return stack;
}

// Whether the call is made on a spared library's behalf.
bool ForSpared(const Stack& stack) {
  for (int i = 2; i < stack.depth; ++i) {
    if (IsSpared(stack.frames[i])) return true;
  }
  return false;
}

// Appends the call's line to the sites: a number for where it came from.
void RecordSite(const Stack& stack) {
  std::uint64_t site = 1469598103934665603u;
  for (int i = 2; i < stack.depth && i < 5; ++i) {
    site = (site ^ reinterpret_cast<std::uintptr_t>(stack.frames[i])) * 1099511628211u;
  }
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + site % 10);
    site /= 10;
  } while (site != 0);
  if (sites_used + sizeof digits + 1 > sizeof sites) FlushSites();
  while (count > 0) sites[sites_used++] = digits[--count];
  sites[sites_used++] = '\n';
}

// Writes the stack of the call that fails to the trace file.
void Trace(const Stack& stack) {
  const int fd = open(trace_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  busy = true;
  backtrace_symbols_fd(stack.frames + 2, stack.depth - 2, fd);
  busy = false;
  close(fd);
}

// Whether the call from `caller` is to get no memory. Once one has failed, no other is looked
// at: the runs of a sweep take their time before the failure. The count is the same from run to
// run, and the sites are recorded right, only where one thread at a time makes calls that are
// not spared, as in otpad-sheet, whose other threads are Pango's.
bool Fails(const void* caller) {
  if (busy || IsSpared(caller) || counted >= fail_at) return false;
  const Stack stack = Backtrace();
  if (ForSpared(stack)) return false;
  const std::uint64_t n = ++counted;
  if (sites_fd >= 0) RecordSite(stack);
  if (n != fail_at) return false;
  if (trace_file != nullptr) Trace(stack);
  errno = ENOMEM;
  return true;
}

// Runs before the program's own initialisers, once every library it links is loaded.
__attribute__((constructor)) void Start() {
  fail_at = std::numeric_limits<std::uint64_t>::max();
  if (const char* text = std::getenv("OTPAD_FAIL_ALLOCATION")) {
    if (const std::uint64_t n = std::strtoull(text, nullptr, 10); n != 0) fail_at = n;
  }
  if (const char* file = std::getenv("OTPAD_ALLOCATION_SITES")) {
    sites_fd = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  }
  trace_file = std::getenv("OTPAD_ALLOCATION_TRACE");
  if (const char* list = std::getenv("OTPAD_ALLOCATION_SPARED")) {
    dl_iterate_phdr(FindSpared, const_cast<char*>(list));
  }
}

__attribute__((destructor)) void Finish() {
  if (sites_fd < 0) return;
  FlushSites();
  close(sites_fd);
  sites_fd = -1;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  return Fails(__builtin_return_address(0)) ? nullptr : __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  return Fails(__builtin_return_address(0)) ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) {
  // A realloc to no size frees, which cannot fail.
  if (pointer != nullptr && size == 0) return __libc_realloc(pointer, size);
  return Fails(__builtin_return_address(0)) ? nullptr : __libc_realloc(pointer, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
  return Fails(__builtin_return_address(0)) ? nullptr : __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  return Fails(__builtin_return_address(0)) ? nullptr : __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  if (Fails(__builtin_return_address(0))) return ENOMEM;
  void* memory = __libc_memalign(alignment, size);
  if (memory == nullptr) return ENOMEM;
  *out = memory;
  return 0;
}

}  // extern "C"

// SPDX-License-Identifier: MIT
// alloc_fail.so: an LD_PRELOAD shim that makes one allocation of a program fail, as it does when
// memory runs out right there.
//
//   OTPAD_FAIL_ALLOCATION=N     the Nth counted call of malloc, calloc, realloc, memalign,
//                               aligned_alloc or posix_memalign gets no memory (errno ENOMEM);
//                               the calls after it get theirs. 0 or unset: none fails.
//   OTPAD_ALLOCATION_SITES=FILE at exit, FILE holds one line for each counted call, in order: a
//                               number for the place it came from (its caller and theirs, three
//                               frames deep), the same for every call from the same place
//   OTPAD_ALLOCATION_TRACE=FILE the failed call's stack goes to FILE, to tell where it was
//
// The shim must be the only one to replace the allocator: it is for programs built without the
// sanitizers.

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

// Whether the call is to get no memory. Once one has failed, no other is looked at: the runs of
// a sweep take their time before the failure. The count is the same from run to run, and the
// sites are recorded right, only where one thread at a time allocates, as in otpad-sheet.
bool Fails() {
  if (busy || counted >= fail_at) return false;
  const Stack stack = Backtrace();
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
}

__attribute__((destructor)) void Finish() {
  if (sites_fd < 0) return;
  FlushSites();
  close(sites_fd);
  sites_fd = -1;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) { return Fails() ? nullptr : __libc_malloc(size); }

void* calloc(std::size_t count, std::size_t size) {
  return Fails() ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) {
  // A realloc to no size frees, which cannot fail.
  if (pointer != nullptr && size == 0) return __libc_realloc(pointer, size);
  return Fails() ? nullptr : __libc_realloc(pointer, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
  return Fails() ? nullptr : __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  return Fails() ? nullptr : __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  if (Fails()) return ENOMEM;
  void* memory = __libc_memalign(alignment, size);
  if (memory == nullptr) return ENOMEM;
  *out = memory;
  return 0;
}

}  // extern "C"

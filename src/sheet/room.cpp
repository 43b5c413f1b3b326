// SPDX-License-Identifier: MIT
#include "sheet/room.h"

#include <sys/mman.h>

namespace otpad::sheet {

bool HasRoom(std::size_t bytes) {
  // Writable, as the heap is: a limit on the data segment (RLIMIT_DATA) counts only such
  // mappings, one on the address space (RLIMIT_AS) every mapping. Nothing is touched.
  void* room = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) return false;
  munmap(room, bytes);
  return true;
}

}  // namespace otpad::sheet

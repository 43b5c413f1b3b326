// SPDX-License-Identifier: MIT
#include "sheet/room.h"

#include <sys/mman.h>

namespace otpad::sheet {

// Maps the range without access and unmaps it at once, so nothing stays taken; 0 bytes gives
// false.
bool HasRoom(std::size_t bytes) {
  void* room = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) return false;
  munmap(room, bytes);
  return true;
}

}  // namespace otpad::sheet

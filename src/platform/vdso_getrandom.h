// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace otpad {

// getrandom served by the kernel's vDSO (Linux 6.11 and later): the same generator as the system
// call, run in this process, at about twice the throughput. Same shape and results as getrandom:
// the number of bytes written, or -1 with errno set. Where the vDSO has no getrandom, or its state
// cannot be mapped, every call fails with ENOSYS. The first call finds the function and maps its
// state; the state is the process's only one, so calls must come from one thread at a time.
ssize_t VdsoGetrandom(void* buffer, std::size_t length, unsigned int flags);

}  // namespace otpad

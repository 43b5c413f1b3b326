// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace otpad {

// getrandom served by the kernel's vDSO (Linux 6.11 and later): the same generator as the system
// call, run in this process without a system call; which of the two is faster depends on the
// kernel (SecureRandom measures it). Same shape and results as getrandom:
// the number of bytes written, or -1 with errno set. Where the vDSO has no getrandom, or its state
// cannot be mapped, every call fails with ENOSYS. The first call finds the function and maps its
// state; the state is the process's only one, so calls must come from one thread at a time.
ssize_t VdsoGetrandom(void* buffer, std::size_t length, unsigned int flags);

// How this machine's vDSO names its functions: each name is `prefix` and the system call's name
// (__vdso_getrandom, __kernel_getrandom), defined in the symbol version `version` (an empty one
// takes any). None on a machine whose vDSO is not called here, and VdsoGetrandom always fails.
struct VdsoNaming {
  std::string_view prefix;
  std::string_view version;
};
std::optional<VdsoNaming> ThisMachinesVdsoNaming();

// The address of the function `function` (say "getrandom") as `naming` names it, in the 64-bit
// ELF image of a vDSO at `image`, or nullptr. The version is not checked where the image has no
// version tables.
void* FindVdsoFunction(std::uintptr_t image, const VdsoNaming& naming, std::string_view function);

}  // namespace otpad

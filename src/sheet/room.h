// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace otpad::sheet {

// Whether `bytes` (at least 1) of address space are free at this moment, as a limit on it
// (RLIMIT_AS) counts them: for the libraries that report memory run out as something else, or
// end the process on it.
bool HasRoom(std::size_t bytes);

}  // namespace otpad::sheet

// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace otpad::sheet {

// Whether `bytes` (at least 1) of memory could be mapped at this moment, as the limits on the
// address space (RLIMIT_AS) and on the data segment (RLIMIT_DATA) count them: for the libraries
// that report memory run out as something else, or end the process on it.
bool HasRoom(std::size_t bytes);

}  // namespace otpad::sheet

// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace otpad {

// Writes the crash report for `failure` to standard error and ends the process with status 2. The
// report is texts::kRandomFailurePrefix and the failure, a blank line, and a trace of the active
// calls where the C library can take one (glibc's backtrace; a C library without it, such as
// musl, gives the report without a trace).
[[noreturn]] void DieOfRandomFailure(std::string_view failure);

}  // namespace otpad

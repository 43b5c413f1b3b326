// SPDX-License-Identifier: MIT
#include "platform/crash_report.h"

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#endif
#include <unistd.h>

#include <cstdlib>

#include "exit_status.h"
#include "platform/output.h"
#include "texts.h"

namespace otpad {
namespace {

void WriteTrace() {
#if __has_include(<execinfo.h>)
  void* frames[64];
  const int depth = backtrace(frames, 64);
  // A line at a time through WriteAll, so that a non-blocking standard error takes the whole
  // trace; without memory for the names, straight to the descriptor as well as it goes.
  if (char** names = backtrace_symbols(frames, depth); names != nullptr) {
    for (int i = 0; i < depth; ++i) WriteAll(STDERR_FILENO, {names[i], "\n"});
    std::free(names);
  } else {
    backtrace_symbols_fd(frames, depth, STDERR_FILENO);
  }
#endif
}

}  // namespace

void DieOfRandomFailure(std::string_view failure) {
  WriteAll(STDERR_FILENO, {texts::kRandomFailurePrefix, failure, "\n", "\n"});
  WriteTrace();
  _exit(kExitUsage);
}

}  // namespace otpad

// SPDX-License-Identifier: MIT
#pragma once

namespace otpad {

// The process's exit statuses, documented in the README.
enum ExitStatus : int {
  kExitSuccess = 0,  // a run that did its job, and a help request
  kExitFailure = 1,  // a result could not be written, or the input did not allow a result
  kExitUsage = 2,    // a rejected command line, a refused chunk count, a failed random source
};

}  // namespace otpad

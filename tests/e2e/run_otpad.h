// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace otpad::testing {

// What a finished process left behind.
struct RunResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status, or -1 when a signal ended the process
  int signal = 0;   // the signal that ended the process, or 0
};

struct RunOptions {
  std::string stdout_path;           // when set, standard output goes to this file instead
  bool close_stdout_reader = false;  // standard output is a pipe whose reader is already gone
  std::vector<std::string> faults;   // fault_inject options ("--no-getrandom", ...); empty: none
  // The pipe of standard output (or error) is in non-blocking mode, and its first reads are small
  // and slow, so that a large result fills it while the child is still writing. With stdout_path
  // set, standard output has no pipe and nonblocking_stdout does nothing.
  bool nonblocking_stdout = false;
  bool nonblocking_stderr = false;
  // When not 0, the pipe of standard error is full but for this many bytes when the child starts
  // (the filler is left out of RunResult::err), and neither pipe is read for the first half
  // second, so that with nonblocking_stderr a write past them meets a full pipe.
  std::size_t stderr_room = 0;
};

inline RunOptions StdoutTo(std::string path) {
  RunOptions options;
  options.stdout_path = std::move(path);
  return options;
}
inline RunOptions StdoutReaderClosed() {
  RunOptions options;
  options.close_stdout_reader = true;
  return options;
}
inline RunOptions NonblockingStdout() {
  RunOptions options;
  options.nonblocking_stdout = true;
  return options;
}
inline RunOptions NonblockingStderr() {
  RunOptions options;
  options.nonblocking_stderr = true;
  return options;
}
inline RunOptions WithFaults(std::vector<std::string> faults) {
  RunOptions options;
  options.faults = std::move(faults);
  return options;
}

// Runs the built otpad with argv[0] = "prog" and `args` after it, no standard input, and waits.
RunResult RunOtpad(const std::vector<std::string>& args, const RunOptions& options = {});

// Runs any program (argv[0] is argv.front()) with the same capture; `path` is the executable.
RunResult RunProgram(const std::string& path, const std::vector<std::string>& argv,
                     const RunOptions& options = {});

// Whether fault_inject can build the given fault here (seccomp, mount namespaces need privileges).
// On false, `why` says what the machine refused.
bool FaultsAvailable(const std::vector<std::string>& faults, std::string* why);

// The path of the built binary under test.
std::string OtpadPath();

}  // namespace otpad::testing

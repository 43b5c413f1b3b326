// SPDX-License-Identifier: MIT
#pragma once

// What every tool's main does alike: its command line, and its status when its findings could not
// be written.

#include <unistd.h>

#include <optional>
#include <string_view>

#include "platform/output.h"

namespace otpad::tools {

// The tools' status when what they found could not be written: apart from every verdict, so that
// a lost "none flagged" or "PASSED" is never read as one.
inline constexpr int kOutputLost = 3;

// Says on standard error that the tool `name` could not write its standard output, for the errno
// `error`, and returns kOutputLost.
inline int OutputLost(std::string_view name, int error) {
  WriteAll(STDERR_FILENO, {name, ": cannot write to standard output: ", ErrorText(error), "\n"});
  return kOutputLost;
}

// The command line of a tool that reads pad text and takes no arguments: -h or --help writes
// `help` to standard output; anything else is refused with it. Returns the exit status when the
// tool is to stop there, nothing when it is to read its input.
inline std::optional<int> AnswerCommandLine(int argc, char** argv, std::string_view name,
                                            std::string_view help) {
  if (argc == 2 && (std::string_view(argv[1]) == "-h" || std::string_view(argv[1]) == "--help")) {
    const int error = WriteAll(STDOUT_FILENO, {help});
    return error == 0 ? 0 : OutputLost(name, error);
  }
  if (argc != 1) {
    WriteAll(STDERR_FILENO, {name, ": takes no arguments\n\n", help});
    return 2;
  }
  return std::nullopt;
}

}  // namespace otpad::tools

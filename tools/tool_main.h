// SPDX-License-Identifier: MIT
#pragma once

// What every tool's main does alike: its command line, the words and the status for what keeps it
// from testing (memory run out, an input that cannot be read), and its status when its findings
// could not be written. Each tool's main alone says these; what it calls reports them as values
// (or std::bad_alloc), never as text.

#include <unistd.h>

#include <new>
#include <optional>
#include <string_view>
#include <variant>

#include "pad_text.h"
#include "platform/output.h"

namespace otpad::tools {

// The tools' status when what they found could not be written: apart from every verdict, so that
// a lost "none flagged" or "PASSED" is never read as one.
inline constexpr int kOutputLost = 3;
// The tools' status when they could not test what they were to: an input that is not pad text or
// too little of it, a read that failed, memory that ran out, or a bad command line.
inline constexpr int kNotTested = 2;

// Says on standard error that the tool `name` could not write its standard output, for the errno
// `error`, and returns kOutputLost.
inline int OutputLost(std::string_view name, int error) {
  WriteAll(STDERR_FILENO, {name, ": cannot write to standard output: ", ErrorText(error), "\n"});
  return kOutputLost;
}

// Says on standard error that the tool `name` ran out of memory, and returns kNotTested.
inline int NotEnoughMemory(std::string_view name) {
  WriteAll(STDERR_FILENO, {name, ": not enough memory\n"});
  return kNotTested;
}

// Says on standard error that the tool `name` could not read its standard input, for the errno
// `error`, and returns kNotTested.
inline int InputUnread(std::string_view name, int error) {
  WriteAll(STDERR_FILENO, {name, ": cannot read standard input: ", ErrorText(error), "\n"});
  return kNotTested;
}

// Says on standard error why the pad text on standard input could not be read to its end: where
// it is not pad text, or why it could not be read. Returns kNotTested.
inline int PadTextUnread(std::string_view name, const PadTextFailure& failure) {
  if (const auto* read = std::get_if<ReadFailed>(&failure)) return InputUnread(name, read->error);
  WriteAll(STDERR_FILENO, {name, ": ", PadFaultText(std::get<PadFault>(failure)), "\n"});
  return kNotTested;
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
    return kNotTested;
  }
  return std::nullopt;
}

// The main of a tool that reads pad text: its command line answered, then `run`, whose status
// it gives; memory run out anywhere in either is the tool's one line and status 2.
template <typename Run>
int PadTextMain(int argc, char** argv, std::string_view name, std::string_view help, Run run) {
  try {
    if (const auto status = AnswerCommandLine(argc, argv, name, help)) return *status;
    return run();
  } catch (const std::bad_alloc&) {
    return NotEnoughMemory(name);
  }
}

}  // namespace otpad::tools

// SPDX-License-Identifier: MIT
#pragma once

// Strict reading of pad text for the tools that test pads: only what otpad prints is accepted, so
// that a file of something else cannot pass for a pad and be "found random".
//
// Pad text is lines of one to ten groups of five symbols (A-Z, 0-9). Each group is followed by a
// space, the tenth of a line by a line feed instead; a line of fewer groups ends with its space
// and then a line feed (or the end of the input). Empty lines are allowed, since otpad prints one
// after a pad whose last line is full. Nothing else is: no other separator, no second space, no
// lower case, no carriage return.

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pad_definitions/pad_layout.h"
#include "platform/output.h"

namespace otpad::tools {

// Where the reading stands between two pieces of the input.
struct PadScan {
  std::uint64_t line = 1;
  std::uint64_t column = 1;  // of the next byte
  int in_group = 0;          // symbols of the current group so far
  int groups = 0;            // whole groups on the current line
};

struct PadTextError {
  std::uint64_t line;
  std::uint64_t column;
  std::string what;
};

// "line 3, column 7: what".
inline std::string ErrorLine(const PadTextError& error) {
  return "line " + std::to_string(error.line) + ", column " + std::to_string(error.column) + ": " +
         error.what;
}

// A byte as the messages name it.
inline std::string Describe(unsigned char byte) {
  if (byte == ' ') return "a space";
  if (byte == '\n') return "a line feed";
  if (byte > ' ' && byte < 0x7F) return std::string("'") + static_cast<char>(byte) + "'";
  constexpr std::string_view kHex = "0123456789ABCDEF";
  return std::string("byte 0x") + kHex[byte >> 4] + kHex[byte & 0xF];
}

// Why `byte` cannot come next.
inline std::string Fault(const PadScan& scan, unsigned char byte) {
  const bool symbol = kSymbolValue[byte] != kNotSymbol;
  if (scan.in_group == kGroupSymbols) {
    if (symbol) return "a group of more than five symbols";
    const bool tenth = scan.groups + 1 == kLineGroups;
    return std::string("expected ") +
           (tenth ? "a line feed after the tenth group of the line" : "a space after the group") +
           ", found " + Describe(byte);
  }
  if (scan.in_group > 0 && (byte == ' ' || byte == '\n')) {
    return "a group of " + std::to_string(scan.in_group) + " symbols; groups have five";
  }
  if (byte == ' ') {
    return scan.groups == 0 ? "a space at the start of a line"
                            : "a second space; groups are separated by one";
  }
  return Describe(byte) + " is not a symbol (A-Z, 0-9)";
}

static_assert(kNotSymbol & 0x80);

// Reads `bytes`, the next piece of the input, appending the value of every symbol to `values` and,
// for every group, its position in its line (0 to 9) to `group_positions`. Returns the first fault,
// if there is one; what was appended before it is then meaningless.
inline std::optional<PadTextError> ScanPadText(PadScan& scan, std::string_view bytes,
                                               std::vector<std::uint8_t>& values,
                                               std::vector<std::uint8_t>& group_positions) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  for (std::size_t i = 0; i < size;) {
    // A whole group and its separator at once, as nearly all the input comes; anything else, and
    // every fault, byte by byte below.
    if (scan.in_group == 0 && size - i >= kGroupSymbols + 1) {
      const std::array<std::uint8_t, kGroupSymbols> group = {
          kSymbolValue[data[i]], kSymbolValue[data[i + 1]], kSymbolValue[data[i + 2]],
          kSymbolValue[data[i + 3]], kSymbolValue[data[i + 4]]};
      // kNotSymbol is the one value with its top bit set.
      const bool symbols = ((group[0] | group[1] | group[2] | group[3] | group[4]) & 0x80) == 0;
      const bool line_ends = scan.groups + 1 == kLineGroups;
      if (symbols && data[i + kGroupSymbols] == (line_ends ? '\n' : ' ')) {
        group_positions.push_back(static_cast<std::uint8_t>(scan.groups));
        values.insert(values.end(), group.begin(), group.end());
        i += kGroupSymbols + 1;
        if (line_ends) {
          scan.groups = 0;
          ++scan.line;
          scan.column = 1;
        } else {
          ++scan.groups;
          scan.column += kGroupSymbols + 1;
        }
        continue;
      }
    }
    const unsigned char byte = data[i++];
    const std::uint8_t value = kSymbolValue[byte];
    bool fits;
    if (scan.in_group < kGroupSymbols) {
      // A symbol; or, between groups, the line feed that ends a line (an empty one at its start).
      fits = value != kNotSymbol || (scan.in_group == 0 && byte == '\n');
    } else {
      fits = byte == (scan.groups + 1 == kLineGroups ? '\n' : ' ');
    }
    if (!fits) return PadTextError{scan.line, scan.column, Fault(scan, byte)};
    if (value != kNotSymbol) {
      if (scan.in_group == 0) group_positions.push_back(static_cast<std::uint8_t>(scan.groups));
      values.push_back(value);
      ++scan.in_group;
      ++scan.column;
    } else if (byte == ' ') {
      scan.in_group = 0;
      ++scan.groups;
      ++scan.column;
    } else {
      scan.in_group = 0;
      scan.groups = 0;
      ++scan.line;
      scan.column = 1;
    }
  }
  return std::nullopt;
}

// The fault of an input that ends where `scan` stands, if it is one.
inline std::optional<PadTextError> FinishPadText(const PadScan& scan) {
  if (scan.in_group == 0) return std::nullopt;
  std::string what =
      scan.in_group < kGroupSymbols
          ? "the input ends inside a group of " + std::to_string(scan.in_group) + " symbols"
          : "the input ends after a group, without the space or line feed that follows it";
  return PadTextError{scan.line, scan.column, std::move(what)};
}

// Reads pad text from `fd` to its end, a piece at a time, and calls on_piece(values,
// group_positions), two spans of std::uint8_t, with whole groups only, once the piece after them
// (or the end of the input) has been read without fault: so the pieces handed out never include
// the one with a fault, nor an input that ends badly. on_piece returns false to stop the reading
// early. Returns the first fault of the input read, or the failure of a read.
template <typename OnPiece>
std::optional<PadTextError> ReadPadText(int fd, OnPiece on_piece) {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::vector<char> buffer(kPiece);
  std::vector<std::uint8_t> values;
  std::vector<std::uint8_t> group_positions;
  values.reserve(2 * kPiece + kGroupSymbols);
  group_positions.reserve(2 * kPiece / 6 + 2);
  // The whole groups at the front of the two vectors that were read before the last piece.
  std::size_t ready_groups = 0;
  PadScan scan;
  const auto hand_out = [&](std::size_t groups) {
    const bool go_on =
        on_piece(std::span<const std::uint8_t>(values.data(), groups * kGroupSymbols),
                 std::span<const std::uint8_t>(group_positions.data(), groups));
    values.erase(values.begin(),
                 values.begin() + static_cast<std::ptrdiff_t>(groups * kGroupSymbols));
    group_positions.erase(group_positions.begin(),
                          group_positions.begin() + static_cast<std::ptrdiff_t>(groups));
    return go_on;
  };
  for (;;) {
    // A whole piece, however little each read of a pipe brings.
    std::size_t got = 0;
    while (got < buffer.size()) {
      const ssize_t n = read(fd, buffer.data() + got, buffer.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return PadTextError{scan.line, scan.column, "read: " + ErrorText(errno)};
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got == 0) {
      if (auto error = FinishPadText(scan)) return error;
      hand_out(group_positions.size());
      return std::nullopt;
    }
    if (auto error =
            ScanPadText(scan, std::string_view(buffer.data(), got), values, group_positions)) {
      return error;
    }
    if (ready_groups > 0 && !hand_out(ready_groups)) return std::nullopt;
    // A group still being read has its position recorded already, and some of its values.
    const bool open = scan.in_group > 0 && scan.in_group < kGroupSymbols;
    ready_groups = group_positions.size() - (open ? 1 : 0);
  }
}

}  // namespace otpad::tools

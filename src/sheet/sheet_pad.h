// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "pad_definitions/pad_layout.h"

namespace otpad::sheet {

// The most groups one sheet takes: 1000 pages a copy. A larger pad is refused rather than
// printed in part; it can be split and printed in pieces.
inline constexpr std::size_t kMaxGroups = 100'000;

// The outcome of reading pad text. On success `symbols` holds the groups one after another,
// five symbols each, and `error` is empty; otherwise `error` says what is wrong at `line` and
// `column` (both counted from 1, columns in characters) and `symbols` is empty.
struct PadRead {
  std::string symbols;
  std::string error;
  std::size_t line = 0;
  std::size_t column = 0;
};

// Reads the whole pad text strictly, by the pad reader's loose rule (PadRule::kLoose): groups of
// exactly five symbols of A-Z and 0-9, as `otpad -generate` prints them, separated by runs of
// spaces and line feeds. Anything else refuses the whole text at its first fault: a
// character outside the alphabet (lower case, tabs and carriage returns included), a group of
// another length, more than kMaxGroups groups, or no group at all. Nothing is dropped or
// repaired: what is printed is exactly what was given.
PadRead ReadPad(std::string_view text);

}  // namespace otpad::sheet

// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// What stops a sheet from being made once its input has been read, thrown from where it is
// found up to main, which alone chooses the words and the exit status. Memory run out, wherever
// it does, is std::bad_alloc, and nothing else is.
namespace otpad::sheet {

// A character of the words that their face has no glyph for: HarfBuzz gave the missing glyph.
struct MissingGlyph {
  char32_t code_point;
};

// HarfBuzz could not shape a run of words, and not for want of memory.
struct ShapingFailed {};

// A call to a library that draws failed, and not for want of memory: the library's own words for
// why, as cairo_status_to_string gives them.
struct LibraryFailed {
  std::string reason;
};

}  // namespace otpad::sheet

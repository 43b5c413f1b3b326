// SPDX-License-Identifier: MIT
#pragma once

#include <cairo.h>

#include <string>
#include <string_view>

#include "sheet/fonts.h"
#include "sheet/layout.h"
#include "sheet/options.h"

namespace otpad::sheet {

// Words of the user's whose marks would leave their line: the title's, or a name's of
// --between in the band of a pad page's direction.
enum class WordsLeaveTheirLine { kNone, kTitle, kName };

// The whole PDF, or why there is none: whenever `status` is not CAIRO_STATUS_SUCCESS, `pdf` is
// empty. Memory that ran out, in cairo or in gathering the file, is CAIRO_STATUS_NO_MEMORY.
struct Rendered {
  std::string pdf;
  cairo_status_t status = CAIRO_STATUS_SUCCESS;
  // No file either, and a refusal of the user's words.
  WordsLeaveTheirLine leaving = WordsLeaveTheirLine::kNone;
};

// Draws every page of `plan` with cairo's PDF surface and returns the whole file. The file is
// gathered in memory through the surface's write callback and never touches a disk; the caller
// writes it out in one piece. Any failure of the drawing, of the surface or of the gathering
// gives no file at all. `symbols` holds the pad's groups, five symbols each. Memory running out
// in this code's own allocations throws std::bad_alloc.
Rendered RenderSheet(std::string_view symbols, const Plan& plan, const Options& options,
                     const Fonts& fonts);

}  // namespace otpad::sheet

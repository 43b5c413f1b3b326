// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "sheet/fonts.h"
#include "sheet/layout.h"
#include "sheet/options.h"

namespace otpad::sheet {

// The PDF, or why there is none (a cairo status), with `pdf` empty.
struct Rendered {
  std::string pdf;
  std::string error;
};

// Draws every page of `plan` with cairo's PDF surface and returns the whole file. The file is
// gathered in memory through the surface's write callback and never touches a disk; the caller
// writes it out in one piece. `symbols` holds the pad's groups, five symbols each.
Rendered RenderSheet(std::string_view symbols, const Plan& plan, const Options& options,
                     const Fonts& fonts);

}  // namespace otpad::sheet

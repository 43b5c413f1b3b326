// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace otpad::sheet {

// A word of a paragraph, as wide as it is set, and the blank after it (nothing after the last).
struct Word {
  double width;
  double space_after;
};

// Breaks a paragraph of `words` into lines no wider than `width`, greedily: each line takes as
// many words as fit, the blanks between them counted and the one at its end not. A word wider
// than the line stands on a line of its own. Returns the index of each line's first word; no
// words give one empty line, {0}.
std::vector<std::size_t> BreakLines(std::span<const Word> words, double width);

}  // namespace otpad::sheet

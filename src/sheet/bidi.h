// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// The order in which a line's characters are shown, by the Unicode bidirectional algorithm
// (FriBidi): a Hebrew or Arabic word runs from right to left, in a line of either direction.
namespace otpad::sheet {

// Characters [begin, end) of a line, counted in characters, at one embedding level: an odd
// level runs from right to left.
struct LevelRun {
  std::size_t begin;
  std::size_t end;
  int level;
};

// A line as it is shown: its direction, and its runs from left to right.
struct OrderedLine {
  bool right_to_left = false;
  std::vector<LevelRun> runs;
};

// Whether a paragraph runs from right to left: it does when its first letter that has a
// direction is a right-to-left one (rules P2 and P3).
bool RunsRightToLeft(std::u32string_view paragraph);

// The runs of `line`, a whole paragraph or one line of it, in the order they are shown, for a
// paragraph running right to left or not; blanks at the line's end take the paragraph's
// direction (rule L1). An empty line has no runs. Throws std::bad_alloc when memory runs out.
OrderedLine OrderLine(std::u32string_view line, bool right_to_left);

}  // namespace otpad::sheet

// SPDX-License-Identifier: MIT
#include "sheet/line_breaks.h"

namespace otpad::sheet {

std::vector<std::size_t> BreakLines(std::span<const Word> words, double width) {
  std::vector<std::size_t> starts{0};
  double line = 0;  // the width of the current line, without a blank at its end
  for (std::size_t i = 0; i < words.size(); ++i) {
    const bool first = i == starts.back();
    const double with_word =
        first ? words[i].width : line + words[i - 1].space_after + words[i].width;
    if (!first && with_word > width) {
      starts.push_back(i);
      line = words[i].width;
    } else {
      line = with_word;
    }
  }
  return starts;
}

}  // namespace otpad::sheet

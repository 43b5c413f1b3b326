// SPDX-License-Identifier: MIT
#include "sheet/bidi.h"

#include <fribidi.h>

#include <algorithm>
#include <new>
#include <vector>

namespace otpad::sheet {
namespace {

std::vector<FriBidiCharType> TypesOf(std::u32string_view text) {
  std::vector<FriBidiCharType> types(text.size());
  fribidi_get_bidi_types(reinterpret_cast<const FriBidiChar*>(text.data()),
                         static_cast<FriBidiStrIndex>(text.size()), types.data());
  return types;
}

}  // namespace

bool RunsRightToLeft(std::u32string_view paragraph) {
  const std::vector<FriBidiCharType> types = TypesOf(paragraph);
  return fribidi_get_par_direction(types.data(), static_cast<FriBidiStrIndex>(types.size())) ==
         FRIBIDI_PAR_RTL;
}

OrderedLine OrderLine(std::u32string_view line, bool right_to_left) {
  OrderedLine ordered{right_to_left, {}};
  if (line.empty()) return ordered;
  const auto length = static_cast<FriBidiStrIndex>(line.size());
  const std::vector<FriBidiCharType> types = TypesOf(line);
  // A left-to-right line with nothing that runs or turns the other way is one run, as the
  // algorithm would find it. FriBidi is not asked: 1.0.8 does not check the allocation it makes
  // for each pair of brackets, and a failed one ends the process.
  const auto turns = [](FriBidiCharType type) {
    return type == FRIBIDI_TYPE_RTL || type == FRIBIDI_TYPE_AL || type == FRIBIDI_TYPE_AN ||
           FRIBIDI_IS_EXPLICIT(type) || FRIBIDI_IS_ISOLATE(type);
  };
  if (!right_to_left && std::none_of(types.begin(), types.end(), turns)) {
    ordered.runs.push_back({0, line.size(), 0});
    return ordered;
  }
  std::vector<FriBidiBracketType> brackets(line.size());
  fribidi_get_bracket_types(reinterpret_cast<const FriBidiChar*>(line.data()), length, types.data(),
                            brackets.data());
  FriBidiParType base = right_to_left ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  std::vector<FriBidiLevel> levels(line.size());
  // FriBidi fails only for want of memory.
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &base,
                                          levels.data()) == 0) {
    throw std::bad_alloc();
  }
  // The runs of one level, in the order of the text.
  for (std::size_t begin = 0; begin < line.size();) {
    std::size_t end = begin + 1;
    while (end < line.size() && levels[end] == levels[begin]) ++end;
    ordered.runs.push_back({begin, end, levels[begin]});
    begin = end;
  }
  // Rule L2: from the highest level down to the lowest odd one, every sequence of runs at that
  // level or above is reversed.
  const auto [lowest, highest] =
      std::minmax_element(ordered.runs.begin(), ordered.runs.end(),
                          [](const LevelRun& a, const LevelRun& b) { return a.level < b.level; });
  const int lowest_odd = lowest->level % 2 == 1 ? lowest->level : lowest->level + 1;
  for (int level = highest->level; level >= lowest_odd; --level) {
    for (auto run = ordered.runs.begin(); run != ordered.runs.end();) {
      if (run->level < level) {
        ++run;
        continue;
      }
      auto end = run;
      while (end != ordered.runs.end() && end->level >= level) ++end;
      std::reverse(run, end);
      run = end;
    }
  }
  return ordered;
}

}  // namespace otpad::sheet

// SPDX-License-Identifier: MIT
#include "sheet/sheet_pad.h"

#include <optional>
#include <utility>

#include "pad_definitions/pad_reader.h"
#include "sheet/sheet_texts.h"

namespace otpad::sheet {

// Feeds the whole text to one reader and turns its values into symbols only once Finish reports no
// fault, so a refused pad yields none.
PadRead ReadPad(std::string_view text) {
  PadReader reader({.rule = PadRule::kLoose, .most_groups = kMaxGroups, .needs_a_group = true});
  PadGroups groups;
  reader.Feed(text, groups);
  if (std::optional<PadFault> fault = reader.Finish()) {
    // Added before `what` is moved out below; other faults keep the reader's words alone.
    if (fault->too_many_groups) fault->what += texts::kSplitThePad;
    return PadRead{"", std::move(fault->what), fault->line, fault->column};
  }
  std::string symbols(groups.values.size(), '\0');
  for (std::size_t i = 0; i < symbols.size(); ++i) symbols[i] = NumToCharMap[groups.values[i]];
  return PadRead{std::move(symbols), "", 0, 0};
}

}  // namespace otpad::sheet

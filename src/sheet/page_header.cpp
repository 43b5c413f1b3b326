// SPDX-License-Identifier: MIT
#include <algorithm>
#include <string>
#include <string_view>

#include "sheet/pages.h"

namespace otpad::sheet {
namespace {

// What each kind of page is, under the title.
constexpr std::string_view kPadKind = "Pad page: one message";
constexpr std::string_view kTableKind = "Addition table";
constexpr std::string_view kDiceKind = "Dice: making a pad by hand";
constexpr std::string_view kWorksheetKind = "Form for encrypting by hand";

std::string_view KindOf(PageKind kind) {
  switch (kind) {
    case PageKind::kPad:
      return kPadKind;
    case PageKind::kAdditionTable:
      return kTableKind;
    case PageKind::kDice:
      return kDiceKind;
    case PageKind::kWorksheet:
      break;
  }
  return kWorksheetKind;
}

}  // namespace

void DrawHeader(const Canvas& c, const Page& page, const Plan& plan, std::string_view heading) {
  Gray(c, 0);
  Use(c, c.fonts.sans, 10);
  const std::string copy =
      "copy " + std::to_string(page.copy) + " of " + std::to_string(plan.copies);
  const std::string number =
      "page " + std::to_string(page.number) + " of " + std::to_string(plan.pages_per_copy);
  const double right = c.left + kWidth;
  ShowRight(c, right, kTop + 10, copy);
  ShowRight(c, right, kTop + 24, number);
  // A long title is set smaller rather than cut: every character of it is printed.
  const double room = kWidth - std::max(Advance(c, copy), Advance(c, number)) - 16;
  constexpr double kTitleSize = 16;
  Use(c, c.fonts.sans_bold, kTitleSize);
  const double width = Advance(c, heading);
  if (width > room) Use(c, c.fonts.sans_bold, kTitleSize * room / width);
  Show(c, c.left, kTop + 14, heading);
  Use(c, c.fonts.sans, 10);
  Gray(c, 0.35);
  Show(c, c.left, kTop + 30, KindOf(page.kind));
  Gray(c, 0);
  Line(c, c.left, kTop + 40, right, kTop + 40, 0.8);
}

}  // namespace otpad::sheet

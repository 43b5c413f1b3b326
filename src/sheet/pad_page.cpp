// SPDX-License-Identifier: MIT
#include <cstddef>
#include <string>
#include <string_view>

#include "pad_definitions/pad_layout.h"
#include "sheet/pages.h"

namespace otpad::sheet {
namespace {

constexpr std::string_view kIdentifierLabel = "IDENTIFIER";
constexpr std::string_view kPadInstruction =
    "Send the identifier in clear, before the ciphertext, so that the other side knows which "
    "page was used. The key is the groups after it. Use this page for one message only, then "
    "destroy it.";
// The marks of a spent page, ticked and dated by each side on its own copy, so that neither
// takes a spent page for a fresh one.
constexpr std::string_view kUsedOn = "used on";
constexpr std::string_view kDestroyed = "destroyed";
constexpr std::string_view kPadFooter =
    "Every copy holds the same pages with the same identifiers: compare them with the other copy "
    "before you part. Never encrypt twice with the same groups.";

// Where the groups of a pad line go. The gaps are all the same: a wider one in the middle makes
// PDF readers take the two halves for columns, and copy the text out of order.
struct GroupColumns {
  double first;
  double group_width;
  double gap;
  double x(std::size_t group) const {
    return first + static_cast<double>(group) * (group_width + gap);
  }
};

// The box of the identifier, and the instruction to its right.
constexpr double kBoxWidth = 150;
constexpr double kInstructionWidth = kWidth - kBoxWidth - 16;

}  // namespace

PadPage::PadPage(const Typesetter& typesetter)
    : identifier_(typesetter.Set(kIdentifierLabel, Weight::kBold, 8)),
      instruction_(typesetter.Set(kPadInstruction, Weight::kRegular, 10, kInstructionWidth)),
      used_on_(typesetter.Set(kUsedOn, Weight::kRegular, 10)),
      destroyed_(typesetter.Set(kDestroyed, Weight::kRegular, 10)),
      footer_(typesetter.Set(kPadFooter, Weight::kRegular, 8, kWidth)) {}

void PadPage::Draw(const Canvas& c, const Page& page, std::string_view symbols) const {
  const auto group = [symbols](std::size_t index) {
    return symbols.substr(index * kGroupSymbols, kGroupSymbols);
  };
  const double box_y = kTop + 56;
  const double box_height = 58;
  Box(c, c.left, box_y, kBoxWidth, box_height, 1.2);
  Gray(c, 0.35);
  Show(c, c.left + 10, box_y + 15, identifier_);
  Use(c, c.fonts.mono_bold, 26);
  Gray(c, 0);
  Show(c, c.left + 10, box_y + 47, group(page.first_group));
  Paragraph(c, c.left + kBoxWidth + 16, box_y + 14, instruction_, 13.5);

  constexpr double kSize = 12;
  constexpr double kPitch = 40;
  Use(c, c.fonts.mono, kSize);
  const GroupColumns columns{c.left + 34, Advance(c, "00000"), 8};
  double y = kTop + 166;
  bool shaded = true;
  for (const PadLine& line : LinesOf(page)) {
    if (shaded) {
      Gray(c, 0.92);
      Fill(c, c.left, y - 19, kWidth, 28);
    }
    shaded = !shaded;
    Gray(c, 0.4);
    Use(c, c.fonts.sans, 9);
    ShowRight(c, c.left + 24, y, std::to_string(line.number));
    Gray(c, 0);
    for (std::size_t g = 0; g < line.group_count; ++g) {
      const std::size_t index = line.first_group + g;
      const bool identifier = index == page.first_group;
      Use(c, identifier ? c.fonts.mono_bold : c.fonts.mono, kSize);
      Show(c, columns.x(g), y, group(index));
      if (identifier) Box(c, columns.x(g) - 3, y - 12.5, columns.group_width + 6, 17, 0.8);
    }
    y += kPitch;
  }

  // A box to tick and a line for the date, then a box for its destruction.
  constexpr double kTick = 11;
  const double mark = kTop + 166 + kPitch * kLinesPerPage;
  Gray(c, 0);
  double x = c.left;
  Box(c, x, mark - kTick + 1, kTick, kTick, 0.8);
  x += kTick + 6;
  Show(c, x, mark, used_on_);
  x += used_on_.width + 4;
  Line(c, x, mark + 2, x + 120, mark + 2, 0.5);
  x += 120 + 30;
  Box(c, x, mark - kTick + 1, kTick, kTick, 0.8);
  Show(c, x + kTick + 6, mark, destroyed_);
  Gray(c, 0.35);
  Paragraph(c, c.left, c.page_height - 48, footer_, 11);
}

}  // namespace otpad::sheet

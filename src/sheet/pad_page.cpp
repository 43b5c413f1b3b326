// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "pad_definitions/pad_layout.h"
#include "sheet/pages.h"
#include "sheet/sheet_texts.h"

namespace otpad::sheet {
namespace {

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
// The 16 is the gap between box and instruction. Draw adds the same 16 when it places the text, so
// both must change together or the text misses the right margin.
constexpr double kInstructionWidth = kWidth - kBoxWidth - 16;

// The band of a page's direction, under the header's rule, and how far it moves the rest down.
constexpr double kBandTop = kTop + 50;
constexpr double kBandHeight = 28;
constexpr double kBandBaseline = kBandTop + 19;
constexpr double kBandSize = 14;
constexpr double kBandShift = kBandHeight + 8;

namespace page = texts::page;

}  // namespace

PadPage::PadPage(const Typesetter& typesetter, const Names& names)
    : identifier_(typesetter.Set(page::kIdentifierLabel, Weight::kBold, 8)),
      instruction_(typesetter.Set(page::kPadInstruction, Weight::kRegular, 10, kInstructionWidth)),
      used_on_(typesetter.Set(page::kUsedOn, Weight::kRegular, 10)),
      destroyed_(typesetter.Set(page::kDestroyed, Weight::kRegular, 10)),
      footer_(typesetter.Set(page::kPadFooter, Weight::kRegular, 8, kWidth)) {
  if (names[0].empty()) return;
  for (std::size_t way = 0; way < 2; ++way) {
    const std::string& from = names.at(way);
    const std::string& to = names.at(1 - way);
    bands_.at(way) = typesetter.SetPieces(
        {from, page::kDirectionArrow, to, page::kDirectionOnly, from, page::kDirectionOnlyEnd},
        Weight::kBold, kBandSize, kWidth - 20);
  }
}

bool PadPage::BandsHoldTheirWords() const {
  return std::ranges::all_of(bands_, [](const SetText& band) {
    if (band.lines.empty()) return true;
    const Ink ink = InkOf(band);
    return kBandBaseline + ink.top >= kBandTop + 1 &&
           kBandBaseline + ink.bottom <= kBandTop + kBandHeight - 1;
  });
}

void PadPage::Draw(const Canvas& c, const Page& page, std::string_view symbols) const {
  const auto group = [symbols](std::size_t index) {
    return symbols.substr(index * kGroupSymbols, kGroupSymbols);
  };
  // The band says who encrypts with the page, and moves the rest of the page down.
  double shift = 0;
  if (page.direction != Direction::kEither) {
    const SetText& band =
        bands_.at(page.direction == Direction::kFirstToSecond ? std::size_t{0} : std::size_t{1});
    Gray(c, 0);
    Box(c, c.left, kBandTop, kWidth, kBandHeight, 1.6);
    ShowCentred(c, c.left + kWidth / 2, kBandBaseline, band);
    shift = kBandShift;
  }
  const double box_y = kTop + 56 + shift;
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
  double y = kTop + 166 + shift;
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
  const double mark = kTop + 166 + shift + kPitch * kLinesPerPage;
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

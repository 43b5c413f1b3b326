// SPDX-License-Identifier: MIT
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "pad_definitions/pad_layout.h"
#include "sheet/pages.h"
#include "sheet/sheet_texts.h"
#include "sheet/tables.h"

namespace otpad::sheet {
namespace {

// A die seen from above: `white` with black pips, or black with white ones.
void DrawDie(const Canvas& c, double x, double y, double side, int value, bool white) {
  const double r = side * 0.18;
  // Four quarter circles, clockwise from the top right corner since y grows downwards; cairo joins
  // each to the next with a straight side. The new sub-path keeps a line from being drawn from an
  // earlier point to the first arc.
  cairo_new_sub_path(c.cr);
  cairo_arc(c.cr, x + side - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(c.cr, x + side - r, y + side - r, r, 0, M_PI / 2);
  cairo_arc(c.cr, x + r, y + side - r, r, M_PI / 2, M_PI);
  cairo_arc(c.cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(c.cr);
  Gray(c, white ? 1 : 0);
  // Keeps the path for the outline, without which a white die would not show on white paper.
  cairo_fill_preserve(c.cr);
  Gray(c, 0);
  cairo_set_line_width(c.cr, 0.8);
  cairo_stroke(c.cr);
  // The pips of each face on a 3 x 3 grid, row by row.
  static constexpr std::array<std::string_view, 6> kPips = {
      "....o....", "o.......o", "o...o...o", "o.o...o.o", "o.o.o.o.o", "o.oo.oo.o",
  };
  Gray(c, white ? 0 : 1);
  // `value` must be 1 to 6; anything else makes at() throw.
  const std::string_view face = kPips.at(static_cast<std::size_t>(value - 1));
  for (std::size_t i = 0; i < face.size(); ++i) {
    if (face[i] != 'o') continue;
    const std::size_t row = i / 3;
    const std::size_t column = i % 3;
    // Pip centres lie at a quarter, a half and three quarters of the side: character 8 is row 2,
    // column 2, at 0.75 both ways.
    const double px = x + side * (0.25 + 0.25 * static_cast<double>(column));
    const double py = y + side * (0.25 + 0.25 * static_cast<double>(row));
    cairo_new_sub_path(c.cr);
    cairo_arc(c.cr, px, py, side * 0.085, 0, 2 * M_PI);
    cairo_fill(c.cr);
  }
}

}  // namespace

DicePage::DicePage(const Typesetter& typesetter)
    : throw_(typesetter.Set(texts::page::kDiceThrow, Weight::kRegular, 10, kWidth)),
      grid_(typesetter.Set(texts::page::kDiceGrid, Weight::kRegular, 10, kWidth)),
      black_(typesetter.Set(texts::page::kDiceBlack, Weight::kRegular, 9)),
      white_(typesetter.Set(texts::page::kDiceWhite, Weight::kRegular, 9)) {}

void DicePage::Draw(const Canvas& c) const {
  const double y = Paragraph(c, c.left, kTop + 62, throw_, 13.5);

  constexpr double kCell = 28;
  constexpr double kDie = 18;
  // Seven cells a side, one for the dice and six for the symbols: 196 points, leaving 142 on
  // either side of the column.
  const double x0 = c.left + (kWidth - 7 * kCell) / 2;
  const double y0 = y + 16;
  // The six symbol columns run from 1 to 7 cells, so their middle is at 4; the white label uses
  // the same middle down the side.
  ShowCentred(c, x0 + 4 * kCell, y0 - 5, black_);
  cairo_save(c.cr);
  // Moving first makes the turn happen about the label's own middle, and the text then reads
  // upwards. The restore is needed to draw the rest upright.
  cairo_translate(c.cr, x0 - 6, y0 + 4 * kCell);
  cairo_rotate(c.cr, -M_PI / 2);
  ShowCentred(c, 0, 0, white_);
  cairo_restore(c.cr);
  for (int i = 1; i <= 6; ++i) {
    const double offset = kCell * i + (kCell - kDie) / 2;
    // Black dice head the columns and white ones the rows, which must match the order of arguments
    // to DiceSymbol below.
    DrawDie(c, x0 + offset, y0 + (kCell - kDie) / 2, kDie, i, false);
    DrawDie(c, x0 + (kCell - kDie) / 2, y0 + offset, kDie, i, true);
  }
  Gray(c, 0);
  for (int i = 1; i <= 6; ++i) {
    // The heavier first line parts the dice from the symbols.
    Line(c, x0 + kCell * i, y0, x0 + kCell * i, y0 + 7 * kCell, i == 1 ? 0.9 : 0.3);
    Line(c, x0, y0 + kCell * i, x0 + 7 * kCell, y0 + kCell * i, i == 1 ? 0.9 : 0.3);
  }
  Box(c, x0, y0, 7 * kCell, 7 * kCell, 0.9);
  Use(c, c.fonts.mono_bold, 14);
  for (int white = 1; white <= 6; ++white) {
    for (int black = 1; black <= 6; ++black) {
      ShowCentred(c, x0 + kCell * black + kCell / 2, y0 + kCell * white + kCell * 0.68,
                  std::string(1, DiceSymbol(white, black)));
    }
  }

  const double grid_y = Paragraph(c, c.left, y0 + 7 * kCell + 26, grid_, 13.5) + 16;

  // The blank grid keeps to the column, as everything else on the sheet does.
  const double width = kWidth;
  const double left = c.left;
  constexpr double kNumbers = 22;
  constexpr double kGap = 6;
  // Takes off the line numbers, nine gaps between groups and one more in the middle: 480 - 22 - 54
  // - 6 leaves 398 points for the boxes. This and the literal 5s below hold only for ten groups of
  // five symbols.
  const double box = (width - kNumbers - 9 * kGap - kGap) / (kLineGroups * kGroupSymbols);
  // Lines are 30 points apart at most, and closer where they would otherwise run into the bottom
  // 56 points: 400 points for 20 lines would give 20.
  const double pitch = std::min(30.0, (c.page_height - 56 - grid_y) / kLinesPerPage);
  const double box_height = pitch * 0.66;
  for (std::size_t line = 0; line < kLinesPerPage; ++line) {
    const double top = grid_y + pitch * static_cast<double>(line);
    Use(c, c.fonts.sans, 9);
    Gray(c, 0.4);
    ShowRight(c, left + kNumbers - 6, top + box_height * 0.7, std::to_string(line + 1));
    for (std::size_t g = 0; g < kLineGroups; ++g) {
      // From the sixth group on, everything shifts by one extra gap, which splits the line into
      // two halves.
      const double gx =
          left + kNumbers + static_cast<double>(g) * (5 * box + kGap) + (g >= 5 ? kGap : 0);
      Gray(c, 0.6);
      // Starts at 1, as the box itself draws the outer edges; the ticks fill only the lower part,
      // leaving the top open.
      for (std::size_t s = 1; s < kGroupSymbols; ++s) {
        const double sx = gx + box * static_cast<double>(s);
        Line(c, sx, top + box_height * 0.55, sx, top + box_height, 0.3);
      }
      Gray(c, 0);
      Box(c, gx, top, 5 * box, box_height, line == 0 && g == 0 ? 1.6 : 0.6);
    }
  }
}

}  // namespace otpad::sheet

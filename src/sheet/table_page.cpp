// SPDX-License-Identifier: MIT
#include <cairo.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "pad_definitions/pad_definitions.h"
#include "sheet/pages.h"
#include "sheet/sheet_texts.h"
#include "sheet/tables.h"

namespace otpad::sheet {
namespace {

// "The values: A=0 B=1 ... 9=35".
std::string Values() {
  std::string values(texts::page::kTableValues);
  for (std::size_t v = 0; v < NumToCharMap.size(); ++v) {
    // The only space goes before a pair, none inside it, so Set, which breaks lines at spaces,
    // cannot split "B=1" across two lines.
    values += ' ';
    values += NumToCharMap.at(v);
    values += '=';
    values += std::to_string(v);
  }
  return values;
}

}  // namespace

// The paragraphs and the list of values are broken to kWidth. The two axis labels get no width, so
// each stays on one line, as Draw centres them along the grid's sides.
TablePage::TablePage(const Typesetter& typesetter)
    : encrypt_(typesetter.Set(texts::page::kTableEncrypt, Weight::kRegular, 10, kWidth)),
      decrypt_(typesetter.Set(texts::page::kTableDecrypt, Weight::kRegular, 10, kWidth)),
      key_(typesetter.Set(texts::page::kTableKey, Weight::kRegular, 9)),
      message_(typesetter.Set(texts::page::kTableMessage, Weight::kRegular, 9)),
      values_(typesetter.Set(Values(), Weight::kRegular, 9, kWidth)) {}

// Works down the page: the second paragraph starts at the y the first returns, and the grid hangs
// from the y after that, so longer texts push it down.
void TablePage::Draw(const Canvas& c) const {
  double y = Paragraph(c, c.left, kTop + 62, encrypt_, 13.5);
  y = Paragraph(c, c.left, y, decrypt_, 13.5);

  const AdditionTable table = MakeAdditionTable();
  constexpr std::size_t kSymbols = NumToCharMap.size();
  constexpr double kCell = 12.4;
  // One cell more than the symbols, for the header row and column: 37 * 12.4 = 458.8 points.
  constexpr double kSide = kCell * (kSymbols + 1);
  const double x0 = c.left + (kWidth - kSide) / 2 + 8;
  const double y0 = y + 16;
  // The + 1 steps over the header cell: index 0 starts 12.4 points from the origin, index 35
  // starts 446.4 from it.
  const auto at = [](double origin, std::size_t index) {
    return origin + kCell * static_cast<double>(index + 1);
  };
  // Blocks of six by six in a chequer, so that the eye keeps to its row and column.
  Gray(c, 0.9);
  for (std::size_t row = 0; row < kSymbols; row += 6) {
    for (std::size_t column = 0; column < kSymbols; column += 6) {
      if ((row / 6 + column / 6) % 2 == 0)
        Fill(c, at(x0, column), at(y0, row), 6 * kCell, 6 * kCell);
    }
  }
  Gray(c, 0.78);
  Fill(c, x0, y0, kSide, kCell);
  Fill(c, x0, y0, kCell, kSide);
  Gray(c, 0.6);
  for (std::size_t i = 1; i <= kSymbols; ++i) {
    const double line = i % 6 == 0 ? 0.8 : 0.25;
    Gray(c, i % 6 == 0 ? 0.0 : 0.6);
    Line(c, x0 + kCell * static_cast<double>(i), y0, x0 + kCell * static_cast<double>(i),
         y0 + kSide, line);
    Line(c, x0, y0 + kCell * static_cast<double>(i), x0 + kSide,
         y0 + kCell * static_cast<double>(i), line);
  }
  // Goes over the thin grey line the loop drew at i = 1, so it must come after the loop.
  Gray(c, 0);
  Box(c, x0, y0, kSide, kSide, 0.8);
  Line(c, x0 + kCell, y0, x0 + kCell, y0 + kSide, 0.8);
  Line(c, x0, y0 + kCell, x0 + kSide, y0 + kCell, 0.8);

  constexpr double kSize = 8.5;
  const double baseline = kCell * 0.72;
  Use(c, c.fonts.mono_bold, kSize);
  ShowCentred(c, x0 + kCell / 2, y0 + baseline, "+");
  for (std::size_t i = 0; i < kSymbols; ++i) {
    const std::string label(1, NumToCharMap.at(i));
    ShowCentred(c, at(x0, i) + kCell / 2, y0 + baseline, label);
    ShowCentred(c, x0 + kCell / 2, at(y0, i) + baseline, label);
  }
  Use(c, c.fonts.mono, kSize);
  for (std::size_t row = 0; row < kSymbols; ++row) {
    for (std::size_t column = 0; column < kSymbols; ++column) {
      // Rows are the message symbol, columns the key symbol: row B (1) under column 9 (35) gives
      // 36, which wraps to 0, so the cell shows A.
      ShowCentred(c, at(x0, column) + kCell / 2, at(y0, row) + baseline,
                  std::string(1, table.at(row).at(column)));
    }
  }
  ShowCentred(c, x0 + kSide / 2, y0 - 5, key_);
  // The quarter turn makes the label read upwards beside the grid. Without the restore, the
  // paragraph below would be turned and shifted too.
  cairo_save(c.cr);
  cairo_translate(c.cr, x0 - 5, y0 + kSide / 2);
  cairo_rotate(c.cr, -M_PI / 2);
  ShowCentred(c, 0, 0, message_);
  cairo_restore(c.cr);

  Paragraph(c, c.left, y0 + kSide + 22, values_, 12);
}

}  // namespace otpad::sheet

// SPDX-License-Identifier: MIT
#pragma once

#include <cairo.h>

#include <string_view>

#include "sheet/fonts.h"
#include "sheet/words.h"

namespace otpad::sheet {

// Everything is placed in a column of kWidth points, centred on the page, so that A4 and letter
// differ only in their margins.
inline constexpr double kWidth = 480;
inline constexpr double kTop = 48;

// A page being drawn: cairo's context, the fonts, and where the column starts.
struct Canvas {
  cairo_t* cr;
  const Fonts& fonts;
  double left;
  double page_width;
  double page_height;
};

// The helpers below draw in the current colour; Gray sets it. The pad's symbols and the numbers
// are drawn one character to a glyph in the font that Use sets, at places that depend on nothing
// else; the words are drawn as the Typesetter set them.
void Use(const Canvas& c, const Font& font, double size);
void Gray(const Canvas& c, double level);

// The width of `text` in the current font.
double Advance(const Canvas& c, std::string_view text);

// `text` on the baseline `y`, from `x`, ending at `right`, or centred on `centre`.
void Show(const Canvas& c, double x, double y, std::string_view text);
void ShowRight(const Canvas& c, double right, double y, std::string_view text);
void ShowCentred(const Canvas& c, double centre, double y, std::string_view text);

// The first line of `text` on the baseline `y`, placed in the same three ways.
void Show(const Canvas& c, double x, double y, const SetText& text);
void ShowRight(const Canvas& c, double right, double y, const SetText& text);
void ShowCentred(const Canvas& c, double centre, double y, const SetText& text);

// Where the ink of the first line of `text` lies, in points from the left end of its baseline,
// downwards positive as on the page: what its glyphs cover, accents and other marks included,
// which can reach past the line's advance and far above or below it.
struct Ink {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};
Ink InkOf(const SetText& text);

// Every line of `text`, the first on the baseline `y` and each next `leading` lower, and returns
// the baseline after the last line.
double Paragraph(const Canvas& c, double x, double y, const SetText& text, double leading);

void Box(const Canvas& c, double x, double y, double width, double height, double line);
void Fill(const Canvas& c, double x, double y, double width, double height);
void Line(const Canvas& c, double x0, double y0, double x1, double y1, double line);

}  // namespace otpad::sheet

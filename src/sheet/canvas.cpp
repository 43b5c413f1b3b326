// SPDX-License-Identifier: MIT
#include "sheet/canvas.h"

#include <cstddef>
#include <string>

namespace otpad::sheet {

void Use(const Canvas& c, const Font& font, double size) {
  cairo_set_font_face(c.cr, font.face.get());
  cairo_set_font_size(c.cr, size);
}

void Gray(const Canvas& c, double level) { cairo_set_source_rgb(c.cr, level, level, level); }

double Advance(const Canvas& c, std::string_view text) {
  cairo_text_extents_t extents{};
  cairo_text_extents(c.cr, std::string(text).c_str(), &extents);
  return extents.x_advance;
}

void Show(const Canvas& c, double x, double y, std::string_view text) {
  cairo_move_to(c.cr, x, y);
  cairo_show_text(c.cr, std::string(text).c_str());
}
void ShowRight(const Canvas& c, double right, double y, std::string_view text) {
  Show(c, right - Advance(c, text), y, text);
}
void ShowCentred(const Canvas& c, double centre, double y, std::string_view text) {
  Show(c, centre - Advance(c, text) / 2, y, text);
}

void Box(const Canvas& c, double x, double y, double width, double height, double line) {
  cairo_rectangle(c.cr, x, y, width, height);
  cairo_set_line_width(c.cr, line);
  cairo_stroke(c.cr);
}
void Fill(const Canvas& c, double x, double y, double width, double height) {
  cairo_rectangle(c.cr, x, y, width, height);
  cairo_fill(c.cr);
}
void Line(const Canvas& c, double x0, double y0, double x1, double y1, double line) {
  cairo_move_to(c.cr, x0, y0);
  cairo_line_to(c.cr, x1, y1);
  cairo_set_line_width(c.cr, line);
  cairo_stroke(c.cr);
}

// Sets `text` in lines no wider than `width` from the baseline `y` on, breaking at spaces, and
// returns the baseline after the last line.
double Paragraph(const Canvas& c, double x, double y, double width, std::string_view text,
                 double leading) {
  std::string line;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
    const std::string longer = line.empty() ? std::string(word) : line + " " + std::string(word);
    if (!line.empty() && Advance(c, longer) > width) {
      Show(c, x, y, line);
      y += leading;
      line = word;
    } else {
      line = longer;
    }
  }
  if (!line.empty()) {
    Show(c, x, y, line);
    y += leading;
  }
  return y;
}

}  // namespace otpad::sheet

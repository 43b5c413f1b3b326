// SPDX-License-Identifier: MIT
#include "sheet/canvas.h"

#include <algorithm>
#include <string>
#include <vector>

namespace otpad::sheet {

// Draws text, boxes and lines on cairo's context. The overloads taking a string measure and draw
// in whatever font is current, so Use must come first; those taking a SetText go through ShowLine,
// which brings each run's own font and leaves the last one current, so Use is needed again before
// the next string. Colour is shared too and stays as Gray last set it. Right-aligned and centred
// text is turned into a left starting point and passed to the matching Show.
void Use(const Canvas& c, const Font& font, double size) {
  cairo_set_font_face(c.cr, font.face.get());
  cairo_set_font_size(c.cr, size);
}

void Gray(const Canvas& c, double level) { cairo_set_source_rgb(c.cr, level, level, level); }

double Advance(const Canvas& c, std::string_view text) {
  cairo_text_extents_t extents{};
  // cairo reads up to a terminating null, which a string_view need not have, hence the copy.
  cairo_text_extents(c.cr, std::string(text).c_str(), &extents);
  // The advance counts blanks and the space around the glyphs, which the width of the ink would
  // leave out.
  return extents.x_advance;
}

void Show(const Canvas& c, double x, double y, std::string_view text) {
  cairo_move_to(c.cr, x, y);
  cairo_show_text(c.cr, std::string(text).c_str());
}
void ShowRight(const Canvas& c, double right, double y, std::string_view text) {
  // With `right` at 100 and an advance of 30 the text starts at 70.
  Show(c, right - Advance(c, text), y, text);
}
void ShowCentred(const Canvas& c, double centre, double y, std::string_view text) {
  Show(c, centre - Advance(c, text) / 2, y, text);
}

void Box(const Canvas& c, double x, double y, double width, double height, double line) {
  // The stroke is centred on the rectangle's edge, so half of `line` falls outside the given size.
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

namespace {

void ShowLine(const Canvas& c, double x, double y, const std::vector<GlyphRun>& line) {
  // All runs of a line are drawn from this one origin: their glyphs carry their own places along
  // the line, and nothing moves on between runs.
  cairo_translate(c.cr, x, y);
  for (const GlyphRun& run : line) {
    cairo_set_scaled_font(c.cr, run.font.get());
    cairo_show_text_glyphs(c.cr, run.text.data(), static_cast<int>(run.text.size()),
                           run.glyphs.data(), static_cast<int>(run.glyphs.size()),
                           run.clusters.data(), static_cast<int>(run.clusters.size()), run.flags);
  }
  // Undoes only the move, so the next caller's coordinates count from the page again.
  cairo_translate(c.cr, -x, -y);
}

}  // namespace

void Show(const Canvas& c, double x, double y, const SetText& text) {
  if (!text.lines.empty()) ShowLine(c, x, y, text.lines.front());
}
void ShowRight(const Canvas& c, double right, double y, const SetText& text) {
  Show(c, right - text.width, y, text);
}
void ShowCentred(const Canvas& c, double centre, double y, const SetText& text) {
  Show(c, centre - text.width / 2, y, text);
}

Ink InkOf(const SetText& text) {
  Ink ink;
  // Tells the first box from the later ones: a union begun with the zero Ink would always take in
  // the origin.
  bool any = false;
  if (text.lines.empty()) return ink;
  for (const GlyphRun& run : text.lines.front()) {
    if (run.glyphs.empty()) continue;
    cairo_text_extents_t extents{};
    cairo_scaled_font_glyph_extents(run.font.get(), run.glyphs.data(),
                                    static_cast<int>(run.glyphs.size()), &extents);
    if (extents.width <= 0 && extents.height <= 0) continue;  // blanks only
    const Ink here{extents.x_bearing, extents.y_bearing, extents.x_bearing + extents.width,
                   extents.y_bearing + extents.height};
    ink = any ? Ink{std::min(ink.left, here.left), std::min(ink.top, here.top),
                    std::max(ink.right, here.right), std::max(ink.bottom, here.bottom)}
              : here;
    any = true;
  }
  return ink;
}

double Paragraph(const Canvas& c, double x, double y, const SetText& text, double leading) {
  for (const std::vector<GlyphRun>& line : text.lines) {
    ShowLine(c, x, y, line);
    // Three lines from 100 at a leading of 13.5 return 140.5; a text without lines returns `y`
    // unchanged.
    y += leading;
  }
  return y;
}

}  // namespace otpad::sheet

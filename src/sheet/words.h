// SPDX-License-Identifier: MIT
#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/fonts.h"

namespace otpad::sheet {

struct ScaledFontDeleter {
  void operator()(cairo_scaled_font_t* font) const { cairo_scaled_font_destroy(font); }
};

// Glyphs of one face, one script and one direction as HarfBuzz shaped them: each placed from the
// left end of its line, on the line's baseline, and the characters each cluster of glyphs stands
// for, so that the PDF's text reads back as it was written.
struct GlyphRun {
  std::unique_ptr<cairo_scaled_font_t, ScaledFontDeleter> font;
  std::vector<cairo_glyph_t> glyphs;
  std::string text;
  std::vector<cairo_text_cluster_t> clusters;
  cairo_text_cluster_flags_t flags{};
};

// A text set in lines, each line its runs from left to right, and the width of the widest line.
struct SetText {
  std::vector<std::vector<GlyphRun>> lines;
  double width = 0;
};

enum class Weight { kRegular, kBold };

// Sets the words of a sheet in the DejaVu Sans and DejaVu Sans Bold of `fonts`, and in no other
// font, straight from the faces LoadFonts read: a paragraph runs in the direction of its first
// letter that has one (left to right when none has), its characters are ordered by the Unicode
// bidirectional algorithm (FriBidi), and each run of one direction and script is shaped by
// HarfBuzz. The result is drawn by cairo (canvas.h). Every word is set before the first page is
// drawn. Nothing here starts a thread, reads a file or the environment, or prints.
class Typesetter {
 public:
  explicit Typesetter(const Fonts& fonts) : fonts_(fonts) {}

  // `text` at `size` points, on one line, or when `width` is above 0, in lines no wider than
  // `width` where the text allows, broken between words (at its spaces) and each set from the
  // left. Throws MissingGlyph for a character the face has no glyph for, ShapingFailed or
  // LibraryFailed when HarfBuzz or cairo fails otherwise, and std::bad_alloc whenever memory
  // runs out (faults.h).
  [[nodiscard]] SetText Set(std::string_view text, Weight weight, double size,
                            double width = 0) const;

  // `pieces` set one after the other on one line, from the left, each on its own and so in its
  // own direction: a line of the program's words with names in it, which keep their order
  // whatever the script. When the line would be wider than `room` (above 0), all of it is set
  // smaller, to fit. Throws as Set does.
  [[nodiscard]] SetText SetPieces(const std::vector<std::string_view>& pieces, Weight weight,
                                  double size, double room = 0) const;

 private:
  const Fonts& fonts_;
};

}  // namespace otpad::sheet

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

// Glyphs of one font and one direction as Pango shaped them: each placed from the left end of
// its line, on the line's baseline, and the characters each cluster of glyphs stands for, so that
// the PDF's text reads back as it was written.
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

// Thrown when a thread that Pango needs cannot start (a limit on the user's processes reached):
// `error` is pthread_create's.
struct ThreadsUnavailable {
  int error;
};

// Sets the words of a sheet with Pango, in the DejaVu Sans and DejaVu Sans Bold of `fonts` and
// in no other font: Pango shapes them, orders each paragraph in the direction its text begins in
// (a Hebrew title runs from right to left) and breaks the lines. The result is drawn by cairo
// alone (canvas.h), so that drawing the pages calls nothing that ends the process when memory
// runs out, as GLib does under Pango. Every word is set before the first page is drawn, and
// setting them starts only when the address space has room for all that Pango takes and the
// threads it starts can start: otherwise the constructor throws std::bad_alloc or
// ThreadsUnavailable. Whenever memory runs out here, it or Set throws std::bad_alloc. Pango's
// fontconfig setup is the program's own: the machine's is never read, and no cache is written.
class Typesetter {
 public:
  explicit Typesetter(const Fonts& fonts);
  Typesetter(const Typesetter&) = delete;
  Typesetter& operator=(const Typesetter&) = delete;
  ~Typesetter();

  // `text` at `size` points, on one line, or when `width` is above 0, in lines no wider than
  // `width` where the text allows, broken between words.
  [[nodiscard]] SetText Set(std::string_view text, Weight weight, double size,
                            double width = 0) const;

 private:
  struct Pango;
  std::unique_ptr<Pango> pango_;
};

}  // namespace otpad::sheet

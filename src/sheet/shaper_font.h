// SPDX-License-Identifier: MIT
#pragma once

#include <cairo.h>
#include <ft2build.h>
#include <hb.h>
#include FT_FREETYPE_H

#include <memory>
#include <string_view>

// HarfBuzz's font of a face that FreeType opened: HarfBuzz reads the face's tables of
// substitutions and positions from the file's bytes, and takes each glyph, width and extent from
// FreeType, so that the words are shaped with exactly the glyphs cairo draws them with.
namespace otpad::sheet {

struct ShaperFontDeleter {
  void operator()(hb_font_t* font) const { hb_font_destroy(font); }
};

// A font over `bytes` (the file `face` was opened from, which must outlive it) at the face's own
// units: everything it measures is in units of the em. `keep` is referenced by the font and
// released with it (cairo's face, which holds the bytes and `face`). Throws std::bad_alloc when
// memory runs out.
std::unique_ptr<hb_font_t, ShaperFontDeleter> MakeShaperFont(std::string_view bytes, FT_Face face,
                                                             cairo_font_face_t* keep);

// Whether FreeType ran out of memory while HarfBuzz asked the font for a glyph's width or extents
// since the font was made: HarfBuzz takes a failed answer as an empty glyph and says nothing.
bool ShaperFontFailed(hb_font_t* font);

}  // namespace otpad::sheet

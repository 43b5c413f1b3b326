// SPDX-License-Identifier: MIT
#pragma once

#include <ft2build.h>
#include <hb.h>
#include FT_FREETYPE_H

#include <optional>
#include <string_view>

#include "sheet/fonts.h"

// What the sheet needs of a face, beyond its names: the checks that a file which opens as the
// right face is whole enough to print from. A damaged glyph table, character map or table of
// widths would otherwise print a page with symbols missing, drawn alike or overlapping.
namespace otpad::sheet {

// The characters set in the mono faces: the pad's symbols, and the "+" at the corner of the
// addition table.
std::u32string_view MonoCharacters();

// The characters of the sheet's own words, set in the word faces: the printable ASCII
// characters and the few others the pages use (sheet_texts.h).
std::u32string_view WordCharacters();

// Whether the face's style flags (its OS/2 and head tables') and weight are those of the style
// its name says: upright, and bold only when `bold`.
bool StyleMatches(FT_Face face, bool bold);

// Checks, in the face FreeType opened, that it has a character map of its own and a table of
// widths that fits its glyphs, that each of `characters` has a glyph that can be read
// and, but for the space, draws an outline inside its em square; that each is as wide as the
// layout takes it (in a mono face exactly kMonoAdvance, in a word face more than nothing and at
// most 2 em); and in a mono face, that no two of the pad's symbols have the same outline.
// Returns the first defect found. Throws std::bad_alloc when FreeType runs out of memory.
std::optional<FaceDefect> CheckGlyphs(FT_Face face, std::u32string_view characters, bool mono);

// Checks that HarfBuzz's font, made from the same bytes, reads the face's tables as FreeType
// finds them: the same units and number of glyphs, and the tables of glyph classes,
// substitutions and positions that the file has. HarfBuzz loads each table once, when first
// asked, and keeps one it could not allocate for as if the face had none: a difference is that
// or a damaged table, which a second font made from the same bytes tells apart.
std::optional<FaceDefect> CheckShaperTables(FT_Face face, hb_font_t* font);

}  // namespace otpad::sheet

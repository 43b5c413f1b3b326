// SPDX-License-Identifier: MIT
#pragma once

#include <ft2build.h>
#include <hb.h>
#include FT_FREETYPE_H

#include <optional>
#include <string_view>

// What the sheet needs of a face, beyond its names: the checks that a file which opens as the
// right face is whole enough to print from. A damaged glyph table, character map or table of
// widths would otherwise print a page with symbols missing, drawn alike or overlapping.
namespace otpad::sheet {

// What a damaged face lacks, and the characters it lacks it for.
enum class FontDefect {
  kNoNames,          // its family or style name cannot be read
  kStyleFlags,       // its style flags say another style than its name
  kCollection,       // the file holds several faces
  kNoCharacterMap,   // its table of characters cannot be read
  kWidthTable,       // its table of widths counts more widths than it has glyphs, or none
  kNoGlyph,          // no glyph for `code_point`
  kUnreadableGlyph,  // the glyph for `code_point` cannot be read
  kNoOutline,        // the glyph for `code_point` draws nothing
  kOutlineOutside,   // the glyph for `code_point` reaches far outside its em square
  kAdvance,          // the glyph for `code_point` is `advance` em wide, which the sheet is not
                     // laid out for (in a mono face: anything but kMonoAdvance)
  kSameGlyphs,       // `code_point` and `other` have the same glyph
  kShaperTables,     // HarfBuzz cannot read its tables of glyph classes, substitutions or
                     // positions, which the file has
};
struct FaceDefect {
  FontDefect what = FontDefect::kNoNames;
  char32_t code_point = 0;
  char32_t other = 0;
  double advance = 0;
};

// The advance of each of the pad's symbols in the mono faces, in em: what the pad's pages are
// laid out for (DejaVu Sans Mono's 1233 units of 2048).
inline constexpr double kMonoAdvance = 1233.0 / 2048.0;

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

// SPDX-License-Identifier: MIT
#pragma once

#include <cairo.h>
#include <hb.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sheet/font_checks.h"
#include "sheet/shaper_font.h"

namespace otpad::sheet {

struct FontFaceDeleter {
  void operator()(cairo_font_face_t* face) const { cairo_font_face_destroy(face); }
};

// One font file, read whole and opened once, from memory, by FreeType: cairo draws with its face,
// and HarfBuzz sets the words with glyphs and widths from it (shaper_font.h). All of them read the
// same bytes, which live as long as cairo's face; HarfBuzz's fonts hold a reference to that face.
// HarfBuzz does not report every allocation it fails, so the words are shaped twice, with two
// fonts made apart, and must come out the same (words.cpp).
struct Font {
  std::string file;  // its path, as the messages name it
  std::unique_ptr<cairo_font_face_t, FontFaceDeleter> face;
  std::array<std::unique_ptr<hb_font_t, ShaperFontDeleter>, 2> shapers;
};

// The four faces of a sheet. The pad is set in DejaVu Sans Mono, whose zero has a dot in it and
// whose one has a flag and a foot, so 0 and O, 1 and I are told apart at a glance; the words in
// DejaVu Sans. All four come with Debian's fonts-dejavu-core.
struct Fonts {
  Font mono;
  Font mono_bold;
  Font sans;
  Font sans_bold;
};

// Why a font file cannot serve.
enum class FontFault {
  kMissing,     // no such file
  kUnreadable,  // it cannot be opened or read: `error` says why
  kUnopenable,  // it is no regular file, or FreeType cannot open it as a font
  kWrongFace,   // it is a font, but of another face: `found` names it
  kDamaged,     // it opens as the face wanted, but lacks what the sheet needs: `defect` says what
};

// The face, the file, and what is wrong with it.
struct FontProblem {
  FontFault fault = FontFault::kMissing;
  std::string face;   // the face wanted, as "DejaVu Sans Mono Bold"
  std::string file;   // the file that was to hold it
  std::string found;  // kWrongFace: the face the file holds, as "DejaVu Sans Mono Oblique"
  int error = 0;      // kUnreadable: the errno of the failure
  FaceDefect defect;  // kDamaged
};

// The four faces, or the first file that cannot serve and why.
struct LoadedFonts {
  std::optional<Fonts> fonts;
  FontProblem problem;
};

// The directory the fonts are read from when the environment names none, fixed at build time.
std::string_view BuiltInFontDirectory();

// Reads the four files of the faces from `directory` (DejaVuSansMono.ttf, DejaVuSansMono-Bold.ttf,
// DejaVuSans.ttf, DejaVuSans-Bold.ttf), each once, and checks each for what the sheet needs of it:
// that it is the face it is named for (its family, and upright in the weight wanted), and that
// every character the sheet sets in it has a glyph that draws, inside its em square, as wide as
// the layout expects, and that HarfBuzz can read its tables (font_checks.h). Nothing is looked up
// in the machine's font setup and nothing is written. Throws std::bad_alloc when memory runs out,
// in reading or in FreeType, HarfBuzz or cairo, and LibraryFailed when cairo cannot make a face
// of a font FreeType opened for another reason (faults.h).
LoadedFonts LoadFonts(std::string_view directory);

// Whether the face has a glyph for the character, and one that draws something unless the
// character is a blank: what a title's characters need.
bool HasGlyph(const Font& font, char32_t code_point);

}  // namespace otpad::sheet

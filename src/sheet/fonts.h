// SPDX-License-Identifier: MIT
#pragma once

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <memory>
#include <optional>
#include <string>

namespace otpad::sheet {

struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontFaceDeleter {
  void operator()(cairo_font_face_t* face) const { cairo_font_face_destroy(face); }
};

// One font file as fontconfig found it, and cairo's face for it. The face is declared last so
// that it is released before the pattern it was made from.
struct Font {
  std::unique_ptr<FcPattern, PatternDeleter> pattern;
  std::unique_ptr<cairo_font_face_t, FontFaceDeleter> face;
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

// The four faces, or the first that cannot be used.
struct LoadedFonts {
  std::optional<Fonts> fonts;
  std::string face;  // the face that cannot be used, as "DejaVu Sans Mono Bold"
  std::string file;  // its file, when it has one that FreeType cannot open; empty when missing
};

// Finds the four faces through fontconfig. A face that fontconfig replaces by another family
// (what it does for a missing font) counts as missing, since a sheet in a fallback font may not
// tell 0 from O. Each file found is opened once with FreeType, because cairo, which opens it
// again when it draws, reports a file it cannot open as memory run out. Throws std::bad_alloc
// when fontconfig, FreeType or cairo runs out of memory.
LoadedFonts LoadFonts();

// Whether the face has a glyph for the character, rather than a box in its place.
bool HasGlyph(const Font& font, char32_t code_point);

// Frees what cairo and fontconfig keep for the whole process, so that a leak check at exit sees
// only what the program itself forgot. Every cairo object and font must be released before.
void ReleaseFontCaches();

}  // namespace otpad::sheet

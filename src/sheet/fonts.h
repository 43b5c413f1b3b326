// SPDX-License-Identifier: MIT
#pragma once

#include <cairo.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace otpad::sheet {

struct FontFaceDeleter {
  void operator()(cairo_font_face_t* face) const { cairo_font_face_destroy(face); }
};

// One font file, read whole and opened by FreeType, and cairo's face for it. The face owns the
// file's bytes and FreeType's face: they go when cairo lets go of the face.
struct Font {
  std::string file;  // its path, for fontconfig's setup of the words (words.cpp)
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

// Why a font file cannot serve.
enum class FontFault {
  kMissing,     // no such file
  kUnreadable,  // it cannot be opened or read: `error` says why
  kDamaged,     // FreeType cannot open it as a font
  kWrongFace,   // it is a font, but of another face: `found` names it
};

// The four faces, or the first file that cannot serve and why.
struct LoadedFonts {
  std::optional<Fonts> fonts;
  FontFault fault = FontFault::kMissing;
  std::string face;   // the face wanted, as "DejaVu Sans Mono Bold"
  std::string file;   // the file that was to hold it
  std::string found;  // kWrongFace: the face the file holds, as "DejaVu Sans Mono Oblique"
  int error = 0;      // kUnreadable: the errno of the failure
};

// The directory the fonts are read from when the environment names none, fixed at build time.
std::string_view BuiltInFontDirectory();

// Reads the four files of the faces from `directory` (DejaVuSansMono.ttf, DejaVuSansMono-Bold.ttf,
// DejaVuSans.ttf, DejaVuSans-Bold.ttf), each once, and checks with FreeType that each is the
// face it is named for: its family, and upright in the weight wanted. Nothing is looked up in the
// machine's font setup and nothing is written. Throws std::bad_alloc when memory runs out, in
// reading or in FreeType or cairo.
LoadedFonts LoadFonts(std::string_view directory);

// Whether the face has a glyph for the character, rather than a box in its place.
bool HasGlyph(const Font& font, char32_t code_point);

// Frees what cairo and fontconfig keep for the whole process, so that a leak check at exit sees
// only what the program itself forgot. Every cairo object and font must be released before.
void ReleaseFontCaches();

}  // namespace otpad::sheet

// SPDX-License-Identifier: MIT
#include "sheet/fonts.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include <sys/stat.h>
#include FT_FREETYPE_H

#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "sheet/room.h"

namespace otpad::sheet {
namespace {

struct LibraryDeleter {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
using Library = std::unique_ptr<FT_LibraryRec_, LibraryDeleter>;

// The fontconfig calls this guards return FcFalse only when an allocation failed.
void Allocated(FcBool done) {
  if (done != FcTrue) throw std::bad_alloc();
}

// Whether FreeType opens the file. Only memory that runs out is thrown; any other error means
// that the file cannot serve (damaged, unreadable, or gone since fontconfig's cache saw it).
bool Opens(FT_Library library, const char* file, int index) {
  FT_Face face = nullptr;
  const FT_Error error = FT_New_Face(library, file, FT_Long{index}, &face);
  if (error == FT_Err_Out_Of_Memory) throw std::bad_alloc();
  // FreeType maps the file, or reads it into memory where it cannot, and failing at both is to
  // it a file it cannot open: memory run out, when the address space has no room for the file.
  if (error != FT_Err_Ok) {
    struct stat status {};
    if (stat(file, &status) == 0 && status.st_size > 0 &&
        !HasRoom(static_cast<std::size_t>(status.st_size))) {
      throw std::bad_alloc();
    }
  }
  if (error != FT_Err_Ok) return false;
  FT_Done_Face(face);
  return true;
}

enum class Found { kFont, kMissing, kUnusable };

// The face of `family` in the weight asked for, into `font`; when it is unusable, its file into
// `file`.
Found LoadFont(FT_Library library, const char* family, bool bold, Font& font, std::string& file) {
  std::unique_ptr<FcPattern, PatternDeleter> wanted(FcPatternCreate());
  if (!wanted) throw std::bad_alloc();
  Allocated(FcPatternAddString(wanted.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family)));
  Allocated(
      FcPatternAddInteger(wanted.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR));
  Allocated(FcPatternAddInteger(wanted.get(), FC_SLANT, FC_SLANT_ROMAN));
  Allocated(FcPatternAddBool(wanted.get(), FC_SCALABLE, FcTrue));
  // With the configuration loaded (LoadFonts), substituting fails only for want of memory.
  Allocated(FcConfigSubstitute(nullptr, wanted.get(), FcMatchPattern));
  FcDefaultSubstitute(wanted.get());
  FcResult result = FcResultNoMatch;
  std::unique_ptr<FcPattern, PatternDeleter> found(FcFontMatch(nullptr, wanted.get(), &result));
  // No pattern after a match means the copy of the match could not be made.
  if (result == FcResultOutOfMemory || (!found && result == FcResultMatch)) {
    throw std::bad_alloc();
  }
  if (!found || result != FcResultMatch) return Found::kMissing;

  // fontconfig always answers with some font; only the family asked for will do.
  bool same_family = false;
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(found.get(), FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (std::string_view(reinterpret_cast<const char*>(name)) == family) same_family = true;
  }
  int weight = 0;
  if (!same_family || FcPatternGetInteger(found.get(), FC_WEIGHT, 0, &weight) != FcResultMatch ||
      (weight >= FC_WEIGHT_BOLD) != bold) {
    return Found::kMissing;
  }
  FcChar8* path = nullptr;
  int index = 0;
  if (FcPatternGetString(found.get(), FC_FILE, 0, &path) != FcResultMatch ||
      FcPatternGetInteger(found.get(), FC_INDEX, 0, &index) != FcResultMatch) {
    return Found::kMissing;
  }
  if (!Opens(library, reinterpret_cast<const char*>(path), index)) {
    file = reinterpret_cast<const char*>(path);
    return Found::kUnusable;
  }
  font.face.reset(cairo_ft_font_face_create_for_pattern(found.get()));
  font.pattern = std::move(found);
  const cairo_status_t status = cairo_font_face_status(font.face.get());
  if (status == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
  return status == CAIRO_STATUS_SUCCESS ? Found::kFont : Found::kMissing;
}

}  // namespace

LoadedFonts LoadFonts() {
  struct Wanted {
    const char* family;
    bool bold;
    Font Fonts::*slot;
  };
  static constexpr std::array<Wanted, 4> kWanted = {{
      {"DejaVu Sans Mono", false, &Fonts::mono},
      {"DejaVu Sans Mono", true, &Fonts::mono_bold},
      {"DejaVu Sans", false, &Fonts::sans},
      {"DejaVu Sans", true, &Fonts::sans_bold},
  }};
  // fontconfig falls back on a configuration of its own when the files' is unreadable, so it has
  // none only when it could not allocate one; and FreeType fails to start only for want of
  // memory.
  Allocated(FcInit());
  FT_Library raw_library = nullptr;
  if (FT_Init_FreeType(&raw_library) != FT_Err_Ok) throw std::bad_alloc();
  const Library library(raw_library);

  LoadedFonts loaded;
  Fonts fonts;
  for (const Wanted& wanted : kWanted) {
    Font font;
    const Found found = LoadFont(library.get(), wanted.family, wanted.bold, font, loaded.file);
    if (found != Found::kFont) {
      loaded.face = std::string(wanted.family) + (wanted.bold ? " Bold" : "");
      return loaded;
    }
    fonts.*wanted.slot = std::move(font);
  }
  loaded.fonts = std::move(fonts);
  return loaded;
}

bool HasGlyph(const Font& font, char32_t code_point) {
  FcCharSet* charset = nullptr;
  if (FcPatternGetCharSet(font.pattern.get(), FC_CHARSET, 0, &charset) != FcResultMatch) {
    return false;
  }
  return FcCharSetHasChar(charset, code_point) == FcTrue;
}

void ReleaseFontCaches() {
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace otpad::sheet

// SPDX-License-Identifier: MIT
#include "sheet/fonts.h"

#include <cairo-ft.h>

#include <array>
#include <string_view>
#include <utility>

namespace otpad::sheet {
namespace {

std::optional<Font> LoadFont(const char* family, bool bold) {
  std::unique_ptr<FcPattern, PatternDeleter> wanted(FcPatternCreate());
  if (!wanted) return std::nullopt;
  FcPatternAddString(wanted.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(wanted.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(wanted.get(), FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(wanted.get(), FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, wanted.get(), FcMatchPattern);
  FcDefaultSubstitute(wanted.get());
  FcResult result = FcResultNoMatch;
  std::unique_ptr<FcPattern, PatternDeleter> found(FcFontMatch(nullptr, wanted.get(), &result));
  if (!found || result != FcResultMatch) return std::nullopt;

  // fontconfig always answers with some font; only the family asked for will do.
  bool same_family = false;
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(found.get(), FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (std::string_view(reinterpret_cast<const char*>(name)) == family) same_family = true;
  }
  int weight = 0;
  if (!same_family || FcPatternGetInteger(found.get(), FC_WEIGHT, 0, &weight) != FcResultMatch ||
      (weight >= FC_WEIGHT_BOLD) != bold) {
    return std::nullopt;
  }
  Font font;
  font.face.reset(cairo_ft_font_face_create_for_pattern(found.get()));
  font.pattern = std::move(found);
  if (cairo_font_face_status(font.face.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  return font;
}

}  // namespace

std::optional<Fonts> LoadFonts(std::string& missing) {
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
  Fonts fonts;
  for (const Wanted& wanted : kWanted) {
    std::optional<Font> font = LoadFont(wanted.family, wanted.bold);
    if (!font) {
      missing = std::string(wanted.family) + (wanted.bold ? " Bold" : "");
      return std::nullopt;
    }
    fonts.*wanted.slot = std::move(*font);
  }
  return fonts;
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

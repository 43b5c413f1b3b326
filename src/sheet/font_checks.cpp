// SPDX-License-Identifier: MIT
#include "sheet/font_checks.h"

#include <hb-ot.h>
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <cmath>
#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace otpad::sheet {
namespace {

constexpr std::u32string_view kMono = U"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+";
constexpr std::size_t kPadSymbols = 36;

// Printable ASCII, then the minus sign and the sign for at least, which the forms print.
constexpr std::u32string_view kWords =
    U" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz"
    U"{|}~\u2212\u2265";

// How far from the advance the mono faces' may be, in em: the rounding of a face's own units.
constexpr double kMonoTolerance = 1.0 / 2048;
// The widest glyph a word face may have, in em: DejaVu Sans's widest are about 1.
constexpr double kWidestWord = 2;

// The weights (OS/2's usWeightClass) that are a regular face's and a bold face's.
constexpr unsigned kRegularWeights[] = {300, 500};
constexpr unsigned kBoldWeights[] = {600, 800};

// An outline as a text of its points, tags and contours, to tell two glyphs apart.
std::string Shape(const FT_Outline& outline) {
  std::string shape;
  const auto add = [&shape](const void* data, std::size_t size) {
    shape.append(static_cast<const char*>(data), size);
  };
  add(outline.points, sizeof(FT_Vector) * static_cast<std::size_t>(outline.n_points));
  add(outline.tags, static_cast<std::size_t>(outline.n_points));
  add(outline.contours, sizeof(short) * static_cast<std::size_t>(outline.n_contours));
  return shape;
}

// Whether the face has the table `tag`, by its table directory.
bool HasTable(FT_Face face, FT_ULong tag) {
  FT_ULong length = 0;
  return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == FT_Err_Ok && length > 0;
}

// Loads the glyph of `c` into the face's slot and checks that it can serve: it can be read, draws
// inside its em square (but for the space, which draws nothing) and is as wide as the layout
// takes it.
std::optional<FaceDefect> CheckGlyph(FT_Face face, char32_t c, bool mono) {
  const FT_Pos em = face->units_per_EM;
  const FT_UInt glyph = FT_Get_Char_Index(face, c);
  if (glyph == 0) return FaceDefect{FontDefect::kNoGlyph, c};
  const FT_Error error =
      FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM);
  if (error == FT_Err_Out_Of_Memory) throw std::bad_alloc();
  if (error != FT_Err_Ok) return FaceDefect{FontDefect::kUnreadableGlyph, c};
  const FT_GlyphSlot slot = face->glyph;
  if (c != U' ') {
    const FT_Outline& outline = slot->outline;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || outline.n_contours <= 0 ||
        outline.n_points <= 0) {
      return FaceDefect{FontDefect::kNoOutline, c};
    }
    FT_BBox box{};
    FT_Outline_Get_CBox(&outline, &box);
    if (box.xMin < -em || box.yMin < -em || box.xMax > 2 * em || box.yMax > 2 * em) {
      return FaceDefect{FontDefect::kOutlineOutside, c};
    }
  }
  const double advance = static_cast<double>(slot->metrics.horiAdvance) / static_cast<double>(em);
  const bool fits = mono ? std::abs(advance - kMonoAdvance) <= kMonoTolerance
                         : advance > 0 && advance <= kWidestWord;
  if (!fits) return FaceDefect{FontDefect::kAdvance, c, 0, advance};
  return std::nullopt;
}

}  // namespace

std::u32string_view MonoCharacters() { return kMono; }
std::u32string_view WordCharacters() { return kWords; }

bool StyleMatches(FT_Face face, bool bold) {
  // FreeType's flags are the OS/2 table's; the head table has its own, which a PDF reader sees.
  const FT_Long flags = bold ? FT_STYLE_FLAG_BOLD : 0;
  if (face->style_flags != flags) return false;
  constexpr unsigned kMacBold = 1;
  constexpr unsigned kMacItalic = 2;
  const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  if (head == nullptr || (head->Mac_Style & (kMacBold | kMacItalic)) != (bold ? kMacBold : 0)) {
    return false;
  }
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 == nullptr || os2->version == 0xFFFFU) return false;
  const unsigned* weights = bold ? kBoldWeights : kRegularWeights;
  return os2->usWeightClass >= weights[0] && os2->usWeightClass <= weights[1];
}

std::optional<FaceDefect> CheckGlyphs(FT_Face face, std::u32string_view characters, bool mono) {
  // FreeType makes up a character map from the glyphs' names when the file's own cannot be read.
  if (face->charmap == nullptr || FT_Get_CMap_Format(face->charmap) < 0) {
    return FaceDefect{FontDefect::kNoCharacterMap};
  }
  const auto* header = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  if (header == nullptr || header->number_Of_HMetrics == 0 ||
      header->number_Of_HMetrics > face->num_glyphs) {
    return FaceDefect{FontDefect::kWidthTable};
  }
  std::vector<std::string> shapes;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const char32_t c = characters[i];
    if (const std::optional<FaceDefect> defect = CheckGlyph(face, c, mono)) return defect;
    if (mono && i < kPadSymbols) {
      std::string shape = Shape(face->glyph->outline);
      for (std::size_t earlier = 0; earlier < shapes.size(); ++earlier) {
        if (shapes[earlier] == shape) {
          return FaceDefect{FontDefect::kSameGlyphs, characters[earlier], c};
        }
      }
      shapes.push_back(std::move(shape));
    }
  }
  return std::nullopt;
}

std::optional<FaceDefect> CheckShaperTables(FT_Face face, hb_font_t* font) {
  hb_face_t* shaper = hb_font_get_face(font);
  const auto same = [face](hb_bool_t has, FT_ULong tag) {
    return (has != 0) == HasTable(face, tag);
  };
  if (hb_face_get_upem(shaper) != face->units_per_EM ||
      hb_face_get_glyph_count(shaper) != static_cast<unsigned>(face->num_glyphs) ||
      !same(hb_ot_layout_has_glyph_classes(shaper), TTAG_GDEF) ||
      !same(hb_ot_layout_has_substitution(shaper), TTAG_GSUB) ||
      !same(hb_ot_layout_has_positioning(shaper), TTAG_GPOS)) {
    return FaceDefect{FontDefect::kShaperTables};
  }
  return std::nullopt;
}

}  // namespace otpad::sheet

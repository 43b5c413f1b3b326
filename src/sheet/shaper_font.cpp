// SPDX-License-Identifier: MIT
#include "sheet/shaper_font.h"

#include <cairo.h>
#include FT_ADVANCES_H

#include <new>

namespace otpad::sheet {
namespace {

// What the font's functions read, and whether one of them failed.
struct ShaperData {
  FT_Face face;
  bool failed = false;
};

// Only its address matters; HarfBuzz takes it as mutable.
hb_user_data_key_t shaper_data_key{};

// FreeType's own numbers of a glyph, in font units, unhinted, as the face's tables give them.
constexpr FT_Int32 kUnscaled = FT_LOAD_NO_SCALE | FT_LOAD_IGNORE_TRANSFORM;

hb_bool_t NominalGlyph(hb_font_t* /*font*/, void* data, hb_codepoint_t unicode,
                       hb_codepoint_t* glyph, void* /*user_data*/) {
  *glyph = FT_Get_Char_Index(static_cast<ShaperData*>(data)->face, unicode);
  return *glyph != 0 ? 1 : 0;
}

hb_bool_t VariationGlyph(hb_font_t* /*font*/, void* data, hb_codepoint_t unicode,
                         hb_codepoint_t selector, hb_codepoint_t* glyph, void* /*user_data*/) {
  *glyph = FT_Face_GetCharVariantIndex(static_cast<ShaperData*>(data)->face, unicode, selector);
  return *glyph != 0 ? 1 : 0;
}

hb_position_t Advance(hb_font_t* /*font*/, void* data, hb_codepoint_t glyph, void* /*user_data*/) {
  auto& shaper = *static_cast<ShaperData*>(data);
  FT_Fixed advance = 0;
  const FT_Error error = FT_Get_Advance(shaper.face, glyph, kUnscaled, &advance);
  if (error == FT_Err_Out_Of_Memory) shaper.failed = true;
  return error == FT_Err_Ok ? static_cast<hb_position_t>(advance) : 0;
}

hb_bool_t Extents(hb_font_t* /*font*/, void* data, hb_codepoint_t glyph,
                  hb_glyph_extents_t* extents, void* /*user_data*/) {
  auto& shaper = *static_cast<ShaperData*>(data);
  const FT_Error error = FT_Load_Glyph(shaper.face, glyph, kUnscaled);
  if (error == FT_Err_Out_Of_Memory) shaper.failed = true;
  if (error != FT_Err_Ok) return 0;
  const FT_Glyph_Metrics& metrics = shaper.face->glyph->metrics;
  extents->x_bearing = static_cast<hb_position_t>(metrics.horiBearingX);
  extents->y_bearing = static_cast<hb_position_t>(metrics.horiBearingY);
  extents->width = static_cast<hb_position_t>(metrics.width);
  extents->height = static_cast<hb_position_t>(-metrics.height);
  return 1;
}

hb_bool_t FontExtents(hb_font_t* /*font*/, void* data, hb_font_extents_t* extents,
                      void* /*user_data*/) {
  const FT_Face face = static_cast<ShaperData*>(data)->face;
  extents->ascender = face->ascender;
  extents->descender = face->descender;
  extents->line_gap = face->height - (face->ascender - face->descender);
  return 1;
}

struct FuncsDeleter {
  void operator()(hb_font_funcs_t* funcs) const { hb_font_funcs_destroy(funcs); }
};

}  // namespace

std::unique_ptr<hb_font_t, ShaperFontDeleter> MakeShaperFont(std::string_view bytes, FT_Face face,
                                                             cairo_font_face_t* keep) {
  const auto let_go = [](void* held) {
    cairo_font_face_destroy(static_cast<cairo_font_face_t*>(held));
  };
  // On failure HarfBuzz lets go of the reference itself, and gives its empty blob.
  hb_blob_t* blob =
      hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                     cairo_font_face_reference(keep), let_go);
  if (blob == hb_blob_get_empty()) throw std::bad_alloc();
  hb_face_t* shaper_face = hb_face_create(blob, 0);
  hb_blob_destroy(blob);
  if (shaper_face == hb_face_get_empty()) throw std::bad_alloc();
  std::unique_ptr<hb_font_t, ShaperFontDeleter> font(hb_font_create(shaper_face));
  hb_face_destroy(shaper_face);
  if (font.get() == hb_font_get_empty()) throw std::bad_alloc();
  const int em = static_cast<int>(face->units_per_EM);
  hb_font_set_scale(font.get(), em, em);

  // A set of functions of the font's own, rather than one HarfBuzz keeps for the whole process
  // and, once it could not allocate it, replaces by one that finds no glyph at all.
  const std::unique_ptr<hb_font_funcs_t, FuncsDeleter> funcs(hb_font_funcs_create());
  if (funcs.get() == hb_font_funcs_get_empty()) throw std::bad_alloc();
  hb_font_funcs_set_nominal_glyph_func(funcs.get(), NominalGlyph, nullptr, nullptr);
  hb_font_funcs_set_variation_glyph_func(funcs.get(), VariationGlyph, nullptr, nullptr);
  hb_font_funcs_set_glyph_h_advance_func(funcs.get(), Advance, nullptr, nullptr);
  hb_font_funcs_set_glyph_extents_func(funcs.get(), Extents, nullptr, nullptr);
  hb_font_funcs_set_font_h_extents_func(funcs.get(), FontExtents, nullptr, nullptr);
  hb_font_funcs_make_immutable(funcs.get());
  auto* data = new ShaperData{face};
  const auto destroy = [](void* held) { delete static_cast<ShaperData*>(held); };
  if (hb_font_set_user_data(font.get(), &shaper_data_key, data, destroy, 1) == 0) {
    delete data;
    throw std::bad_alloc();
  }
  // The user data owns `data`; the functions only read it.
  hb_font_set_funcs(font.get(), funcs.get(), data, nullptr);
  return font;
}

bool ShaperFontFailed(hb_font_t* font) {
  const auto* data = static_cast<const ShaperData*>(hb_font_get_user_data(font, &shaper_data_key));
  return data == nullptr || data->failed;
}

}  // namespace otpad::sheet

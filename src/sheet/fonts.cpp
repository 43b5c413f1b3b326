// SPDX-License-Identifier: MIT
#include "sheet/fonts.h"

#include <cairo-ft.h>
#include <fcntl.h>
#include <ft2build.h>
#include <sys/stat.h>
#include <unistd.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <array>
#include <cerrno>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "platform/unicode.h"
#include "sheet/faults.h"
#include "sheet/font_checks.h"
#include "sheet/read_all.h"
#include "sheet/shaper_font.h"

#ifndef OTPAD_SHEET_FONT_DIR
#error "the build defines OTPAD_SHEET_FONT_DIR"
#endif

namespace otpad::sheet {
namespace {

// Far more than any of the four files (DejaVu Sans, the largest, is under 1 MiB).
constexpr std::size_t kMaxFontBytes = std::size_t{64} << 20U;

// What cairo's face of a file holds on to: FreeType's face, the bytes it was opened from, and a
// FreeType library of its own, which lives exactly as long. cairo destroys it with the face
// (Release), which may be after the rest of the program has let go of the fonts.
struct FaceData {
  FaceData() = default;
  FaceData(const FaceData&) = delete;
  FaceData& operator=(const FaceData&) = delete;
  ~FaceData() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
  std::string bytes;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

void Release(void* data) { delete static_cast<FaceData*>(data); }
const cairo_user_data_key_t kFaceDataKey{};

const FaceData* DataOf(const Font& font) {
  return static_cast<const FaceData*>(
      cairo_font_face_get_user_data(font.face.get(), &kFaceDataKey));
}

struct Wanted {
  const char* file;
  const char* family;
  bool bold;
  bool mono;
  Font Fonts::*slot;
};

// Whether a style's name is that of the regular face (DejaVu calls it Book).
bool IsRegular(std::string_view style) { return style == "Book" || style == "Regular"; }

// The face a file holds, named as the faces wanted are.
std::string FaceName(FT_Face face) {
  std::string name = face->family_name;
  if (!IsRegular(face->style_name)) name.append(" ").append(face->style_name);
  return name;
}

// Whether FreeType's names are those of the face wanted: its family, and the style's name. The
// style's name tells the widths (Condensed) and weights (ExtraLight) that the flags do not.
bool IsNamed(FT_Face face, const Wanted& wanted) {
  const std::string_view style = face->style_name;
  return std::string_view(face->family_name) == wanted.family &&
         (wanted.bold ? style == "Bold" : IsRegular(style));
}

// Opens `data`'s bytes with a FreeType of its own, into `data`, and checks that the face is the
// one wanted and has what the sheet needs of it. Returns true, with `problem` saying why, when it
// cannot serve.
bool OpenFace(FaceData& data, const Wanted& wanted, FontProblem& problem) {
  const auto fault = [&problem](FontFault why) {
    problem.fault = why;
    return true;
  };
  const auto damaged = [&problem](FaceDefect defect) {
    problem.fault = FontFault::kDamaged;
    problem.defect = defect;
    return true;
  };
  // FreeType fails to start only for want of memory; and when it cannot allocate one of its
  // drivers, it starts without it and says nothing.
  if (FT_Init_FreeType(&data.library) != FT_Err_Ok ||
      FT_Get_Module(data.library, "truetype") == nullptr ||
      FT_Get_Module(data.library, "sfnt") == nullptr) {
    throw std::bad_alloc();
  }
  const FT_Error error =
      FT_New_Memory_Face(data.library, reinterpret_cast<const FT_Byte*>(data.bytes.data()),
                         static_cast<FT_Long>(data.bytes.size()), 0, &data.face);
  if (error == FT_Err_Out_Of_Memory) throw std::bad_alloc();
  if (error != FT_Err_Ok) {
    data.face = nullptr;
    return fault(FontFault::kUnopenable);
  }
  const FT_Face face = data.face;
  if (!FT_IS_SFNT(face) || !FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    return fault(FontFault::kUnopenable);
  }
  // A collection's first face could be the one wanted, but the file is not the one named.
  if (face->num_faces != 1) return damaged({FontDefect::kCollection});
  if (face->family_name == nullptr || face->style_name == nullptr) {
    return damaged({FontDefect::kNoNames});
  }
  if (!IsNamed(face, wanted)) {
    problem.found = FaceName(face);
    return fault(FontFault::kWrongFace);
  }
  if (!StyleMatches(face, wanted.bold)) return damaged({FontDefect::kStyleFlags});
  const std::u32string_view characters = wanted.mono ? MonoCharacters() : WordCharacters();
  if (const std::optional<FaceDefect> defect = CheckGlyphs(face, characters, wanted.mono)) {
    return damaged(*defect);
  }
  return false;
}

// The bytes of `problem.file`, or nullopt with `problem` saying why there are none.
std::optional<std::string> ReadFontFile(FontProblem& problem) {
  // Not blocking: a pipe under the name would otherwise wait here for a writer.
  const int fd = open(problem.file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOMEM) throw std::bad_alloc();
    problem.fault = errno == ENOENT ? FontFault::kMissing : FontFault::kUnreadable;
    problem.error = errno;
    return std::nullopt;
  }
  struct stat status {};
  const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  // A device or a pipe under a font's name is no font; it is not read, since it may not end.
  Input input;
  if (regular) input = ReadAll(fd, kMaxFontBytes);
  close(fd);
  if (!regular || input.outcome == InputOutcome::kTooLarge) {
    problem.fault = FontFault::kUnopenable;
    return std::nullopt;
  }
  if (input.outcome == InputOutcome::kFailed) {
    if (input.error == ENOMEM) throw std::bad_alloc();
    problem.fault = FontFault::kUnreadable;
    problem.error = input.error;
    return std::nullopt;
  }

  return std::move(input.text);
}

// Reads the file of `wanted`, opens and checks it, into `font`; or says in `problem` why it
// cannot serve, and returns false.
bool LoadFont(std::string_view directory, const Wanted& wanted, Font& font, FontProblem& problem) {
  problem.face = std::string(wanted.family) + (wanted.bold ? " Bold" : "");
  problem.file = std::string(directory);
  if (!problem.file.empty() && problem.file.back() != '/') problem.file += '/';
  problem.file += wanted.file;
  const auto damaged = [&problem](FaceDefect defect) {
    problem.fault = FontFault::kDamaged;
    problem.defect = defect;
    return false;
  };

  std::optional<std::string> bytes = ReadFontFile(problem);
  if (!bytes) return false;

  auto data = std::make_unique<FaceData>();
  data->bytes = std::move(*bytes);
  // FreeType can lose a part of a face for want of memory and say nothing (its names, its
  // character map, a table): a file that fails a check is opened once more, and only one that
  // fails twice cannot serve.
  if (OpenFace(*data, wanted, problem)) {
    auto again = std::make_unique<FaceData>();
    again->bytes = std::move(data->bytes);
    data = std::move(again);
    if (OpenFace(*data, wanted, problem)) return false;
  }
  FT_Face face = data->face;

  font.face.reset(cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING));
  if (const cairo_status_t made = cairo_font_face_status(font.face.get());
      made != CAIRO_STATUS_SUCCESS) {
    if (made == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
    throw LibraryFailed{cairo_status_to_string(made)};
  }
  if (cairo_font_face_set_user_data(font.face.get(), &kFaceDataKey, data.get(), Release) !=
      CAIRO_STATUS_SUCCESS) {
    font.face.reset();
    throw std::bad_alloc();
  }
  // From here cairo frees the data with the face.
  const FaceData& held = *data.release();
  // A table HarfBuzz could not allocate for stays missing from its font: a font made anew tells
  // that from a damaged table, which is missing from both.
  for (auto& shaper : font.shapers) {
    shaper = MakeShaperFont(held.bytes, face, font.face.get());
    if (!CheckShaperTables(face, shaper.get())) continue;
    shaper = MakeShaperFont(held.bytes, face, font.face.get());
    if (const std::optional<FaceDefect> defect = CheckShaperTables(face, shaper.get())) {
      font = Font();
      return damaged(*defect);
    }
  }
  font.file = problem.file;
  return true;
}

}  // namespace

std::string_view BuiltInFontDirectory() { return OTPAD_SHEET_FONT_DIR; }

LoadedFonts LoadFonts(std::string_view directory) {
  static constexpr std::array<Wanted, 4> kWanted = {{
      {"DejaVuSansMono.ttf", "DejaVu Sans Mono", false, true, &Fonts::mono},
      {"DejaVuSansMono-Bold.ttf", "DejaVu Sans Mono", true, true, &Fonts::mono_bold},
      {"DejaVuSans.ttf", "DejaVu Sans", false, false, &Fonts::sans},
      {"DejaVuSans-Bold.ttf", "DejaVu Sans", true, false, &Fonts::sans_bold},
  }};
  LoadedFonts loaded;
  Fonts fonts;
  for (const Wanted& wanted : kWanted) {
    if (!LoadFont(directory, wanted, fonts.*wanted.slot, loaded.problem)) return loaded;
  }
  loaded.fonts = std::move(fonts);
  return loaded;
}

bool HasGlyph(const Font& font, char32_t code_point) {
  const FaceData* data = DataOf(font);
  if (data == nullptr) return false;
  const FT_UInt glyph = FT_Get_Char_Index(data->face, code_point);
  if (glyph == 0) return false;
  if (unicode::IsSpaceSeparator(code_point)) return true;
  const FT_Error error = FT_Load_Glyph(data->face, glyph, FT_LOAD_NO_SCALE);
  if (error == FT_Err_Out_Of_Memory) throw std::bad_alloc();
  return error == FT_Err_Ok && data->face->glyph->format == FT_GLYPH_FORMAT_OUTLINE &&
         data->face->glyph->outline.n_contours > 0;
}

}  // namespace otpad::sheet

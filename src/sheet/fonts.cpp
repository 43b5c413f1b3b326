// SPDX-License-Identifier: MIT
#include "sheet/fonts.h"

#include <cairo-ft.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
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

#include "sheet/read_all.h"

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

struct Wanted {
  const char* file;
  const char* family;
  bool bold;
  Font Fonts::*slot;
};

// Whether a style's name is that of the regular face (DejaVu calls it Book).
bool IsRegular(std::string_view style) { return style == "Book" || style == "Regular"; }

// The face a file holds, named as the faces wanted are.
std::string FaceName(FT_Face face) {
  std::string name = face->family_name;
  if (face->style_name != nullptr && !IsRegular(face->style_name)) {
    name.append(" ").append(face->style_name);
  }
  return name;
}

// Whether FreeType's face is the one wanted: its family, upright, bold only when asked. The
// style's name tells the widths (Condensed) and weights (ExtraLight) that the flags do not.
bool IsWanted(FT_Face face, const Wanted& wanted) {
  if (face->style_name == nullptr) return false;
  const std::string_view style = face->style_name;
  const bool right_style = wanted.bold ? style == "Bold" : IsRegular(style);
  const FT_Long flags = wanted.bold ? FT_STYLE_FLAG_BOLD : 0;
  return std::string_view(face->family_name) == wanted.family && right_style &&
         face->style_flags == flags;
}

// Reads the file of `wanted`, opens it with FreeType and makes cairo's face of it, into `font`;
// or says in `loaded` why it cannot serve, and returns false.
bool LoadFont(std::string_view directory, const Wanted& wanted, Font& font, LoadedFonts& loaded) {
  loaded.face = std::string(wanted.family) + (wanted.bold ? " Bold" : "");
  loaded.file = std::string(directory);
  if (!loaded.file.empty() && loaded.file.back() != '/') loaded.file += '/';
  loaded.file += wanted.file;

  // Not blocking: a pipe under the name would otherwise wait here for a writer.
  const int fd = open(loaded.file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOMEM) throw std::bad_alloc();
    loaded.fault = errno == ENOENT ? FontFault::kMissing : FontFault::kUnreadable;
    loaded.error = errno;
    return false;
  }
  struct stat status {};
  const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  // A device or a pipe under a font's name is no font; it is not read, since it may not end.
  Input input;
  if (regular) input = ReadAll(fd, kMaxFontBytes);
  close(fd);
  if (!regular || input.outcome == InputOutcome::kTooLarge) {
    loaded.fault = FontFault::kDamaged;
    return false;
  }
  if (input.outcome == InputOutcome::kFailed) {
    if (input.error == ENOMEM) throw std::bad_alloc();
    loaded.fault = FontFault::kUnreadable;
    loaded.error = input.error;
    return false;
  }

  auto data = std::make_unique<FaceData>();
  data->bytes = std::move(input.text);
  // FreeType fails to start only for want of memory; and when it cannot allocate one of its
  // drivers, it starts without it and says nothing.
  if (FT_Init_FreeType(&data->library) != FT_Err_Ok ||
      FT_Get_Module(data->library, "truetype") == nullptr ||
      FT_Get_Module(data->library, "sfnt") == nullptr) {
    throw std::bad_alloc();
  }
  const FT_Error error =
      FT_New_Memory_Face(data->library, reinterpret_cast<const FT_Byte*>(data->bytes.data()),
                         static_cast<FT_Long>(data->bytes.size()), 0, &data->face);
  if (error == FT_Err_Out_Of_Memory) throw std::bad_alloc();
  if (error != FT_Err_Ok) {
    data->face = nullptr;
    loaded.fault = FontFault::kDamaged;
    return false;
  }
  // FreeType opens a face whose names it could not allocate as one without them, and every font
  // file that can serve here names its family.
  if (data->face->family_name == nullptr) throw std::bad_alloc();
  if (!IsWanted(data->face, wanted)) {
    loaded.fault = FontFault::kWrongFace;
    loaded.found = FaceName(data->face);
    return false;
  }
  // cairo reports every failure to make a face as memory run out.
  font.face.reset(cairo_ft_font_face_create_for_ft_face(data->face, FT_LOAD_NO_HINTING));
  if (cairo_font_face_status(font.face.get()) != CAIRO_STATUS_SUCCESS) throw std::bad_alloc();
  if (cairo_font_face_set_user_data(font.face.get(), &kFaceDataKey, data.get(), Release) !=
      CAIRO_STATUS_SUCCESS) {
    font.face.reset();
    throw std::bad_alloc();
  }
  // From here cairo frees the data with the face.
  static_cast<void>(data.release());
  font.file = loaded.file;
  return true;
}

}  // namespace

std::string_view BuiltInFontDirectory() { return OTPAD_SHEET_FONT_DIR; }

LoadedFonts LoadFonts(std::string_view directory) {
  static constexpr std::array<Wanted, 4> kWanted = {{
      {"DejaVuSansMono.ttf", "DejaVu Sans Mono", false, &Fonts::mono},
      {"DejaVuSansMono-Bold.ttf", "DejaVu Sans Mono", true, &Fonts::mono_bold},
      {"DejaVuSans.ttf", "DejaVu Sans", false, &Fonts::sans},
      {"DejaVuSans-Bold.ttf", "DejaVu Sans", true, &Fonts::sans_bold},
  }};
  LoadedFonts loaded;
  Fonts fonts;
  for (const Wanted& wanted : kWanted) {
    if (!LoadFont(directory, wanted, fonts.*wanted.slot, loaded)) return loaded;
  }
  loaded.fonts = std::move(fonts);
  return loaded;
}

bool HasGlyph(const Font& font, char32_t code_point) {
  const auto* data =
      static_cast<const FaceData*>(cairo_font_face_get_user_data(font.face.get(), &kFaceDataKey));
  return data != nullptr && FT_Get_Char_Index(data->face, code_point) != 0;
}

void ReleaseFontCaches() {
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace otpad::sheet

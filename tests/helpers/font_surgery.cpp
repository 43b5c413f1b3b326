// SPDX-License-Identifier: MIT
// font_surgery: writes a copy of a TrueType file with one part of it damaged, for the tests of
// what otpad-sheet refuses.
//
//   font_surgery IN OUT zero TAG             every byte of the table TAG set to 0
//   font_surgery IN OUT random TAG SEED      the table TAG filled with bytes of a fixed sequence
//   font_surgery IN OUT fill TAG BYTE        every byte of the table TAG set to BYTE (hex)
//   font_surgery IN OUT set TAG OFFSET HEX   the bytes HEX written at OFFSET into the table TAG
//   font_surgery IN OUT composite CHAR OF    the glyph of the character CHAR made a composite of
//                                            the glyph of OF, which may be CHAR itself (both code
//                                            points in hex)
//   font_surgery IN OUT collection           the file as a collection of two faces, both it
//
// The table's length and place stay as they were, and no checksum is mended: what reads the file
// sees just the damage. Exits 2 with a line on standard error when it cannot.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "font_surgery: %s\n", why.c_str());
  std::exit(2);
}

std::uint32_t Read32(const std::string& bytes, std::size_t at) {
  if (at + 4 > bytes.size()) Die("the file ends early");
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}
std::uint16_t Read16(const std::string& bytes, std::size_t at) {
  if (at + 2 > bytes.size()) Die("the file ends early");
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) << 8 |
                                    static_cast<std::uint8_t>(bytes[at + 1]));
}
void Write16(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value >> 8);
  bytes[at + 1] = static_cast<char>(value & 0xFF);
}
void Write32(std::string& bytes, std::size_t at, std::uint32_t value) {
  Write16(bytes, at, static_cast<std::uint16_t>(value >> 16));
  Write16(bytes, at + 2, static_cast<std::uint16_t>(value & 0xFFFF));
}

struct Table {
  std::size_t offset;
  std::size_t length;
};

// The table `tag` of the face at the start of `bytes`, by its table directory.
Table Find(const std::string& bytes, std::string_view tag) {
  const std::size_t count = Read16(bytes, 4);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t record = 12 + 16 * i;
    if (bytes.compare(record, 4, tag) == 0) {
      const Table table{Read32(bytes, record + 8), Read32(bytes, record + 12)};
      if (table.offset + table.length > bytes.size()) Die("the table runs past the file");
      return table;
    }
  }
  Die("no table " + std::string(tag));
}

// Where the glyph `glyph` lies in the glyf table, by the loca table.
Table GlyphOf(const std::string& bytes, unsigned glyph) {
  const bool long_offsets = Read16(bytes, Find(bytes, "head").offset + 50) != 0;
  const Table loca = Find(bytes, "loca");
  const Table glyf = Find(bytes, "glyf");
  const auto at = [&](unsigned g) -> std::size_t {
    return long_offsets ? Read32(bytes, loca.offset + 4 * g)
                        : std::size_t{Read16(bytes, loca.offset + 2 * g)} * 2;
  };
  return Table{glyf.offset + at(glyph), at(glyph + 1) - at(glyph)};
}

unsigned GlyphIndex(const std::string& file, char32_t code_point) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, file.c_str(), 0, &face) != 0) {
    Die("FreeType cannot open " + file);
  }
  const unsigned glyph = FT_Get_Char_Index(face, code_point);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  if (glyph == 0) Die("no glyph for the character");
  return glyph;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) Die("usage: font_surgery IN OUT OPERATION [ARGUMENTS]");
  const std::string in = argv[1];
  const std::string out = argv[2];
  const std::string_view operation = argv[3];
  std::ifstream input(in, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
  if (!input.good() && !input.eof()) Die("cannot read " + in);
  const auto argument = [&](int i) -> std::string {
    if (argc <= i) Die("too few arguments for " + std::string(operation));
    return argv[i];
  };

  if (operation == "zero" || operation == "fill" || operation == "random") {
    const Table table = Find(bytes, argument(4));
    std::mt19937 random(operation == "random" ? std::stoul(argument(5)) : 0);
    const int fill = operation == "fill" ? std::stoi(argument(5), nullptr, 16) : 0;
    for (std::size_t i = 0; i < table.length; ++i) {
      bytes[table.offset + i] = static_cast<char>(operation == "random" ? random() & 0xFF : fill);
    }
  } else if (operation == "set") {
    const Table table = Find(bytes, argument(4));
    const std::size_t offset = std::stoul(argument(5));
    const std::string hex = argument(6);
    if (offset + hex.size() / 2 > table.length) Die("the bytes run past the table");
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
      bytes[table.offset + offset + i / 2] =
          static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
  } else if (operation == "composite") {
    const auto glyph_of = [&](int i) {
      return GlyphIndex(in, static_cast<char32_t>(std::stoul(argument(i), nullptr, 16)));
    };
    const unsigned glyph = glyph_of(4);
    const unsigned component = glyph_of(5);
    const Table data = GlyphOf(bytes, glyph);
    if (data.length < 14) Die("the glyph is too short to rewrite");
    // numberOfContours -1, the bounding box kept; one component: words for its x and y, which
    // are offsets, and the glyph.
    Write16(bytes, data.offset, 0xFFFF);
    Write16(bytes, data.offset + 10, 0x0003);
    Write16(bytes, data.offset + 12, static_cast<std::uint16_t>(component));
    if (data.length >= 18) {
      Write16(bytes, data.offset + 14, 0);
      Write16(bytes, data.offset + 16, 0);
    }
  } else if (operation == "collection") {
    // 'ttcf', version 1.0, two faces, both at the offset after the header, where the file goes
    // with every table offset moved by the header's length.
    constexpr std::size_t kHeader = 20;
    std::string font = bytes;
    const std::size_t count = Read16(font, 4);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t record = 12 + 16 * i;
      Write32(font, record + 8, static_cast<std::uint32_t>(Read32(font, record + 8) + kHeader));
    }
    std::string header = "ttcf";
    header.append(16, '\0');
    Write32(header, 4, 0x00010000);
    Write32(header, 8, 2);
    Write32(header, 12, kHeader);
    Write32(header, 16, kHeader);
    bytes = header + font;
  } else {
    Die("unknown operation " + std::string(operation));
  }

  std::ofstream output(out, std::ios::binary | std::ios::trunc);
  output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!output.good()) Die("cannot write " + out);
  return 0;
}

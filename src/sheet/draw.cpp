// SPDX-License-Identifier: MIT
#include "sheet/draw.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "pad_definitions/pad_definitions.h"
#include "sheet/tables.h"

namespace otpad::sheet {
namespace {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

// The words on the pages.
constexpr std::string_view kDefaultHeading = "One-time pad";
constexpr std::string_view kPadKind = "Pad page: one message";
constexpr std::string_view kTableKind = "Addition table";
constexpr std::string_view kDiceKind = "Dice: making a pad by hand";
constexpr std::string_view kWorksheetKind = "Form for encrypting by hand";
constexpr std::string_view kIdentifierLabel = "IDENTIFIER";
constexpr std::string_view kPadInstruction =
    "Send the identifier in clear, before the ciphertext, so that the other side knows which "
    "page was used. The key is the groups after it. Use this page for one message only, then "
    "destroy it.";
constexpr std::string_view kPadFooter =
    "Every copy holds the same pages with the same identifiers: compare them with the other copy "
    "before you part. Never encrypt twice with the same groups.";
constexpr std::string_view kTableEncrypt =
    "Encrypt: the row of the message symbol and the column of the key symbol meet at the "
    "ciphertext symbol (row G, column 2 holds 8).";
constexpr std::string_view kTableDecrypt =
    "Decrypt: go down the column of the key symbol to the ciphertext symbol; the label of its row "
    "is the message symbol.";
constexpr std::string_view kDiceThrow =
    "Throw a white and a black die together. The row of the white die and the column of the black "
    "die meet at the next symbol of the pad. The 36 throws of the pair give the 36 symbols, each "
    "exactly once, so fair dice give every symbol with the same chance and no throw is wasted.";
constexpr std::string_view kDiceGrid =
    "Write the symbols below, five to a group, ten groups to a line, as on a pad page; the first "
    "group is the page's identifier. Copy the page by hand for the other side and compare the "
    "copies symbol by symbol. To spot-check a printed page, count a few symbols on it: each comes "
    "up about 14 times in 100 groups, seldom fewer than 6 or more than 22 times.";
constexpr std::string_view kWorksheetInstruction =
    "Write the message one symbol to a box, in capitals, without spaces. Below it write the key: "
    "the groups of the pad page in order, from the one after the identifier. Add the two values, "
    "and take 36 away if the sum is 36 or more: the symbol of that value is the ciphertext. Send "
    "the identifier, then the ciphertext in groups of five. Destroy the pad page and this form "
    "once the message is sent.";
constexpr std::array<std::string_view, 6> kWorksheetRows = {
    "message symbol", "its value", "key symbol", "its value", "sum, \u2212 36 if \u2265 36",
    "ciphertext",
};

// Everything is placed in a column of kWidth points, centred on the page, so that A4 and letter
// differ only in their margins.
constexpr double kWidth = 480;
constexpr double kTop = 48;

struct Canvas {
  cairo_t* cr;
  const Fonts& fonts;
  double left;
  double page_width;
  double page_height;
};

void Use(const Canvas& c, const Font& font, double size) {
  cairo_set_font_face(c.cr, font.face.get());
  cairo_set_font_size(c.cr, size);
}

void Gray(const Canvas& c, double level) { cairo_set_source_rgb(c.cr, level, level, level); }

double Advance(const Canvas& c, std::string_view text) {
  cairo_text_extents_t extents{};
  cairo_text_extents(c.cr, std::string(text).c_str(), &extents);
  return extents.x_advance;
}

void Show(const Canvas& c, double x, double y, std::string_view text) {
  cairo_move_to(c.cr, x, y);
  cairo_show_text(c.cr, std::string(text).c_str());
}
void ShowRight(const Canvas& c, double right, double y, std::string_view text) {
  Show(c, right - Advance(c, text), y, text);
}
void ShowCentred(const Canvas& c, double centre, double y, std::string_view text) {
  Show(c, centre - Advance(c, text) / 2, y, text);
}

void Box(const Canvas& c, double x, double y, double width, double height, double line) {
  cairo_rectangle(c.cr, x, y, width, height);
  cairo_set_line_width(c.cr, line);
  cairo_stroke(c.cr);
}
void Fill(const Canvas& c, double x, double y, double width, double height) {
  cairo_rectangle(c.cr, x, y, width, height);
  cairo_fill(c.cr);
}
void Line(const Canvas& c, double x0, double y0, double x1, double y1, double line) {
  cairo_move_to(c.cr, x0, y0);
  cairo_line_to(c.cr, x1, y1);
  cairo_set_line_width(c.cr, line);
  cairo_stroke(c.cr);
}

// Sets `text` in lines no wider than `width` from the baseline `y` on, breaking at spaces, and
// returns the baseline after the last line.
double Paragraph(const Canvas& c, double x, double y, double width, std::string_view text,
                 double leading) {
  std::string line;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
    const std::string longer = line.empty() ? std::string(word) : line + " " + std::string(word);
    if (!line.empty() && Advance(c, longer) > width) {
      Show(c, x, y, line);
      y += leading;
      line = word;
    } else {
      line = longer;
    }
  }
  if (!line.empty()) {
    Show(c, x, y, line);
    y += leading;
  }
  return y;
}

std::string_view KindOf(PageKind kind) {
  switch (kind) {
    case PageKind::kPad:
      return kPadKind;
    case PageKind::kAdditionTable:
      return kTableKind;
    case PageKind::kDice:
      return kDiceKind;
    case PageKind::kWorksheet:
      break;
  }
  return kWorksheetKind;
}

// The title, what the page is, the copy and the page number, above a rule.
void DrawHeader(const Canvas& c, const Page& page, const Plan& plan, std::string_view heading) {
  Gray(c, 0);
  Use(c, c.fonts.sans, 10);
  const std::string copy =
      "copy " + std::to_string(page.copy) + " of " + std::to_string(plan.copies);
  const std::string number =
      "page " + std::to_string(page.number) + " of " + std::to_string(plan.pages_per_copy);
  const double right = c.left + kWidth;
  ShowRight(c, right, kTop + 10, copy);
  ShowRight(c, right, kTop + 24, number);
  // A long title is set smaller rather than cut: every character of it is printed.
  const double room = kWidth - std::max(Advance(c, copy), Advance(c, number)) - 16;
  constexpr double kTitleSize = 16;
  Use(c, c.fonts.sans_bold, kTitleSize);
  const double width = Advance(c, heading);
  if (width > room) Use(c, c.fonts.sans_bold, kTitleSize * room / width);
  Show(c, c.left, kTop + 14, heading);
  Use(c, c.fonts.sans, 10);
  Gray(c, 0.35);
  Show(c, c.left, kTop + 30, KindOf(page.kind));
  Gray(c, 0);
  Line(c, c.left, kTop + 40, right, kTop + 40, 0.8);
}

// Where the groups of a pad line go. The gaps are all the same: a wider one in the middle makes
// PDF readers take the two halves for columns, and copy the text out of order.
struct GroupColumns {
  double first;
  double group_width;
  double gap;
  double x(std::size_t group) const {
    return first + static_cast<double>(group) * (group_width + gap);
  }
};

void DrawPadPage(const Canvas& c, const Page& page, std::string_view symbols) {
  const auto group = [symbols](std::size_t index) {
    return symbols.substr(index * kGroupSymbols, kGroupSymbols);
  };
  const double box_y = kTop + 56;
  const double box_width = 150;
  const double box_height = 58;
  Box(c, c.left, box_y, box_width, box_height, 1.2);
  Use(c, c.fonts.sans_bold, 8);
  Gray(c, 0.35);
  Show(c, c.left + 10, box_y + 15, kIdentifierLabel);
  Use(c, c.fonts.mono_bold, 26);
  Gray(c, 0);
  Show(c, c.left + 10, box_y + 47, group(page.first_group));
  Use(c, c.fonts.sans, 10);
  Paragraph(c, c.left + box_width + 16, box_y + 14, kWidth - box_width - 16, kPadInstruction, 13.5);

  constexpr double kSize = 12;
  constexpr double kPitch = 40;
  Use(c, c.fonts.mono, kSize);
  const GroupColumns columns{c.left + 34, Advance(c, "00000"), 8};
  double y = kTop + 166;
  bool shaded = true;
  for (const PadLine& line : LinesOf(page)) {
    if (shaded) {
      Gray(c, 0.92);
      Fill(c, c.left, y - 19, kWidth, 28);
    }
    shaded = !shaded;
    Gray(c, 0.4);
    Use(c, c.fonts.sans, 9);
    ShowRight(c, c.left + 24, y, std::to_string(line.number));
    Gray(c, 0);
    for (std::size_t g = 0; g < line.group_count; ++g) {
      const std::size_t index = line.first_group + g;
      const bool identifier = index == page.first_group;
      Use(c, identifier ? c.fonts.mono_bold : c.fonts.mono, kSize);
      Show(c, columns.x(g), y, group(index));
      if (identifier) Box(c, columns.x(g) - 3, y - 12.5, columns.group_width + 6, 17, 0.8);
    }
    y += kPitch;
  }
  Use(c, c.fonts.sans, 8);
  Gray(c, 0.35);
  Paragraph(c, c.left, c.page_height - 48, kWidth, kPadFooter, 11);
}

void DrawAdditionTable(const Canvas& c) {
  Use(c, c.fonts.sans, 10);
  double y = Paragraph(c, c.left, kTop + 62, kWidth, kTableEncrypt, 13.5);
  y = Paragraph(c, c.left, y, kWidth, kTableDecrypt, 13.5);

  const AdditionTable table = MakeAdditionTable();
  constexpr std::size_t kSymbols = NumToCharMap.size();
  constexpr double kCell = 12.4;
  constexpr double kSide = kCell * (kSymbols + 1);
  const double x0 = c.left + (kWidth - kSide) / 2 + 8;
  const double y0 = y + 16;
  const auto at = [](double origin, std::size_t index) {
    return origin + kCell * static_cast<double>(index + 1);
  };
  // Blocks of six by six in a chequer, so that the eye keeps to its row and column.
  Gray(c, 0.9);
  for (std::size_t row = 0; row < kSymbols; row += 6) {
    for (std::size_t column = 0; column < kSymbols; column += 6) {
      if ((row / 6 + column / 6) % 2 == 0)
        Fill(c, at(x0, column), at(y0, row), 6 * kCell, 6 * kCell);
    }
  }
  Gray(c, 0.78);
  Fill(c, x0, y0, kSide, kCell);
  Fill(c, x0, y0, kCell, kSide);
  Gray(c, 0.6);
  for (std::size_t i = 1; i <= kSymbols; ++i) {
    const double line = i % 6 == 0 ? 0.8 : 0.25;
    Gray(c, i % 6 == 0 ? 0.0 : 0.6);
    Line(c, x0 + kCell * static_cast<double>(i), y0, x0 + kCell * static_cast<double>(i),
         y0 + kSide, line);
    Line(c, x0, y0 + kCell * static_cast<double>(i), x0 + kSide,
         y0 + kCell * static_cast<double>(i), line);
  }
  Gray(c, 0);
  Box(c, x0, y0, kSide, kSide, 0.8);
  Line(c, x0 + kCell, y0, x0 + kCell, y0 + kSide, 0.8);
  Line(c, x0, y0 + kCell, x0 + kSide, y0 + kCell, 0.8);

  constexpr double kSize = 8.5;
  const double baseline = kCell * 0.72;
  Use(c, c.fonts.mono_bold, kSize);
  ShowCentred(c, x0 + kCell / 2, y0 + baseline, "+");
  for (std::size_t i = 0; i < kSymbols; ++i) {
    const std::string label(1, NumToCharMap.at(i));
    ShowCentred(c, at(x0, i) + kCell / 2, y0 + baseline, label);
    ShowCentred(c, x0 + kCell / 2, at(y0, i) + baseline, label);
  }
  Use(c, c.fonts.mono, kSize);
  for (std::size_t row = 0; row < kSymbols; ++row) {
    for (std::size_t column = 0; column < kSymbols; ++column) {
      ShowCentred(c, at(x0, column) + kCell / 2, at(y0, row) + baseline,
                  std::string(1, table.at(row).at(column)));
    }
  }
  Use(c, c.fonts.sans, 9);
  ShowCentred(c, x0 + kSide / 2, y0 - 5, "key symbol");
  cairo_save(c.cr);
  cairo_translate(c.cr, x0 - 5, y0 + kSide / 2);
  cairo_rotate(c.cr, -M_PI / 2);
  ShowCentred(c, 0, 0, "message symbol");
  cairo_restore(c.cr);

  std::string values = "The values:";
  for (std::size_t v = 0; v < kSymbols; ++v) {
    values += ' ';
    values += NumToCharMap.at(v);
    values += '=';
    values += std::to_string(v);
  }
  Use(c, c.fonts.sans, 9);
  Paragraph(c, c.left, y0 + kSide + 22, kWidth, values, 12);
}

// A die seen from above: `white` with black pips, or black with white ones.
void DrawDie(const Canvas& c, double x, double y, double side, int value, bool white) {
  const double r = side * 0.18;
  cairo_new_sub_path(c.cr);
  cairo_arc(c.cr, x + side - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(c.cr, x + side - r, y + side - r, r, 0, M_PI / 2);
  cairo_arc(c.cr, x + r, y + side - r, r, M_PI / 2, M_PI);
  cairo_arc(c.cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(c.cr);
  Gray(c, white ? 1 : 0);
  cairo_fill_preserve(c.cr);
  Gray(c, 0);
  cairo_set_line_width(c.cr, 0.8);
  cairo_stroke(c.cr);
  // The pips of each face on a 3 x 3 grid, row by row.
  static constexpr std::array<std::string_view, 6> kPips = {
      "....o....", "o.......o", "o...o...o", "o.o...o.o", "o.o.o.o.o", "o.oo.oo.o",
  };
  Gray(c, white ? 0 : 1);
  const std::string_view face = kPips.at(static_cast<std::size_t>(value - 1));
  for (std::size_t i = 0; i < face.size(); ++i) {
    if (face[i] != 'o') continue;
    const std::size_t row = i / 3;
    const std::size_t column = i % 3;
    const double px = x + side * (0.25 + 0.25 * static_cast<double>(column));
    const double py = y + side * (0.25 + 0.25 * static_cast<double>(row));
    cairo_new_sub_path(c.cr);
    cairo_arc(c.cr, px, py, side * 0.085, 0, 2 * M_PI);
    cairo_fill(c.cr);
  }
}

void DrawDicePage(const Canvas& c) {
  Use(c, c.fonts.sans, 10);
  const double y = Paragraph(c, c.left, kTop + 62, kWidth, kDiceThrow, 13.5);

  constexpr double kCell = 28;
  constexpr double kDie = 18;
  const double x0 = c.left + (kWidth - 7 * kCell) / 2;
  const double y0 = y + 16;
  Use(c, c.fonts.sans, 9);
  ShowCentred(c, x0 + 4 * kCell, y0 - 5, "black die");
  cairo_save(c.cr);
  cairo_translate(c.cr, x0 - 6, y0 + 4 * kCell);
  cairo_rotate(c.cr, -M_PI / 2);
  ShowCentred(c, 0, 0, "white die");
  cairo_restore(c.cr);
  for (int i = 1; i <= 6; ++i) {
    const double offset = kCell * i + (kCell - kDie) / 2;
    DrawDie(c, x0 + offset, y0 + (kCell - kDie) / 2, kDie, i, false);
    DrawDie(c, x0 + (kCell - kDie) / 2, y0 + offset, kDie, i, true);
  }
  Gray(c, 0);
  for (int i = 1; i <= 6; ++i) {
    Line(c, x0 + kCell * i, y0, x0 + kCell * i, y0 + 7 * kCell, i == 1 ? 0.9 : 0.3);
    Line(c, x0, y0 + kCell * i, x0 + 7 * kCell, y0 + kCell * i, i == 1 ? 0.9 : 0.3);
  }
  Box(c, x0, y0, 7 * kCell, 7 * kCell, 0.9);
  Use(c, c.fonts.mono_bold, 14);
  for (int white = 1; white <= 6; ++white) {
    for (int black = 1; black <= 6; ++black) {
      ShowCentred(c, x0 + kCell * black + kCell / 2, y0 + kCell * white + kCell * 0.68,
                  std::string(1, DiceSymbol(white, black)));
    }
  }

  Use(c, c.fonts.sans, 10);
  double grid_y = Paragraph(c, c.left, y0 + 7 * kCell + 26, kWidth, kDiceGrid, 13.5) + 16;

  // The blank grid takes a little more of the width than the text: the boxes are for handwriting.
  const double width = std::min(c.page_width - 2 * 36, kWidth + 40);
  const double left = (c.page_width - width) / 2;
  constexpr double kNumbers = 22;
  constexpr double kGap = 6;
  const double box = (width - kNumbers - 9 * kGap - kGap) / (kLineGroups * kGroupSymbols);
  const double pitch = std::min(30.0, (c.page_height - 56 - grid_y) / kLinesPerPage);
  const double box_height = pitch * 0.66;
  for (std::size_t line = 0; line < kLinesPerPage; ++line) {
    const double top = grid_y + pitch * static_cast<double>(line);
    Use(c, c.fonts.sans, 9);
    Gray(c, 0.4);
    ShowRight(c, left + kNumbers - 6, top + box_height * 0.7, std::to_string(line + 1));
    for (std::size_t g = 0; g < kLineGroups; ++g) {
      const double gx =
          left + kNumbers + static_cast<double>(g) * (5 * box + kGap) + (g >= 5 ? kGap : 0);
      Gray(c, 0.6);
      for (std::size_t s = 1; s < kGroupSymbols; ++s) {
        const double sx = gx + box * static_cast<double>(s);
        Line(c, sx, top + box_height * 0.55, sx, top + box_height, 0.3);
      }
      Gray(c, 0);
      Box(c, gx, top, 5 * box, box_height, line == 0 && g == 0 ? 1.6 : 0.6);
    }
  }
}

void DrawWorksheet(const Canvas& c) {
  Use(c, c.fonts.sans, 10);
  double y = kTop + 66;
  Show(c, c.left, y, "Pad page");
  Line(c, c.left + 48, y + 2, c.left + 110, y + 2, 0.5);
  Show(c, c.left + 130, y, "Identifier, sent first and in clear");
  Line(c, c.left + 300, y + 2, c.left + 380, y + 2, 0.5);
  y = Paragraph(c, c.left, y + 24, kWidth, kWorksheetInstruction, 13.5) + 4;

  // The values, in two rows of eighteen.
  constexpr std::size_t kSymbols = NumToCharMap.size();
  constexpr double kValueCell = kWidth / 18;
  for (std::size_t half = 0; half < 2; ++half) {
    const double top = y + static_cast<double>(half) * 30;
    for (std::size_t i = 0; i < 18; ++i) {
      const std::size_t v = half * 18 + i;
      const double x = c.left + kValueCell * static_cast<double>(i);
      Gray(c, 0.9);
      Fill(c, x, top, kValueCell, 14);
      Gray(c, 0);
      Box(c, x, top, kValueCell, 28, 0.3);
      Line(c, x, top + 14, x + kValueCell, top + 14, 0.3);
      Use(c, c.fonts.mono_bold, 9.5);
      ShowCentred(c, x + kValueCell / 2, top + 10.5, std::string(1, NumToCharMap.at(v)));
      Use(c, c.fonts.mono, 9.5);
      ShowCentred(c, x + kValueCell / 2, top + 24.5, std::to_string(v));
    }
  }
  static_assert(kSymbols == 36);
  y += 76;

  // Bands of three groups of five, a row for each step of the sum.
  constexpr double kLabels = 104;
  constexpr double kGap = 8;
  constexpr double kRow = 16;
  constexpr std::size_t kGroups = 3;
  const double cell = (kWidth - kLabels - kGap * (kGroups - 1)) / (kGroups * kGroupSymbols);
  const double band = kRow * static_cast<double>(kWorksheetRows.size()) + 14;
  const double first = y;
  const auto bands = static_cast<std::size_t>(std::floor((c.page_height - 40 - first) / band));
  for (std::size_t b = 0; b < bands; ++b) {
    y = first + band * static_cast<double>(b);
    for (std::size_t row = 0; row < kWorksheetRows.size(); ++row) {
      const double top = y + kRow * static_cast<double>(row);
      if (row == 4) {
        Gray(c, 0.9);
        Fill(c, c.left, top, kWidth, kRow);
      }
      Gray(c, 0.25);
      Use(c, c.fonts.sans, 8.5);
      Show(c, c.left + 2, top + kRow * 0.7, kWorksheetRows.at(row));
    }
    Gray(c, 0);
    for (std::size_t g = 0; g < kGroups; ++g) {
      const double gx = c.left + kLabels + static_cast<double>(g) * (kGroupSymbols * cell + kGap);
      for (std::size_t s = 0; s < kGroupSymbols; ++s) {
        for (std::size_t row = 0; row < kWorksheetRows.size(); ++row) {
          Box(c, gx + cell * static_cast<double>(s), y + kRow * static_cast<double>(row), cell,
              kRow, 0.4);
        }
      }
      Box(c, gx, y, kGroupSymbols * cell, kRow * static_cast<double>(kWorksheetRows.size()), 1);
      Use(c, c.fonts.sans, 7);
      Gray(c, 0.45);
      Show(c, gx, y - 2.5, "group " + std::to_string(b * kGroups + g + 1));
      Gray(c, 0);
    }
  }
}

// The file as cairo hands it out, and why gathering it failed, if it did.
struct Sink {
  std::string pdf;
  cairo_status_t failure = CAIRO_STATUS_SUCCESS;
};

// Called from cairo's C code, which an exception must not cross. The failure is kept here as
// well as handed to cairo, so that it counts whatever cairo makes of it.
cairo_status_t Gather(void* closure, const unsigned char* data, unsigned int length) noexcept {
  Sink& sink = *static_cast<Sink*>(closure);
  if (sink.failure != CAIRO_STATUS_SUCCESS) return sink.failure;
  try {
    sink.pdf.append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    sink.failure = CAIRO_STATUS_NO_MEMORY;
  } catch (...) {
    sink.failure = CAIRO_STATUS_WRITE_ERROR;
  }
  return sink.failure;
}

}  // namespace

Rendered RenderSheet(std::string_view symbols, const Plan& plan, const Options& options,
                     const Fonts& fonts) {
  Sink sink;
  const PaperSize size = SizeOf(options.paper);
  const std::string heading = options.title.empty() ? std::string(kDefaultHeading) : options.title;
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
      cairo_pdf_surface_create_for_stream(Gather, &sink, size.width, size.height));
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, heading.c_str());
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "otpad-sheet");
  // cairo records the time of the run unless told otherwise; an empty date leaves it out.
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATE_DATE,
                                 options.creation_date.c_str());
  // A context in error ignores every later call, cairo_show_page included, and a surface in
  // error writes nothing more: either leaves a file that looks whole but is cut short.
  cairo_status_t drawn = CAIRO_STATUS_SUCCESS;
  {
    const std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
    const Canvas canvas{cr.get(), fonts, (size.width - kWidth) / 2, size.width, size.height};
    for (const Page& page : plan.pages) {
      if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS ||
          cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        break;
      }
      DrawHeader(canvas, page, plan, heading);
      switch (page.kind) {
        case PageKind::kPad:
          DrawPadPage(canvas, page, symbols);
          break;
        case PageKind::kAdditionTable:
          DrawAdditionTable(canvas);
          break;
        case PageKind::kDice:
          DrawDicePage(canvas);
          break;
        case PageKind::kWorksheet:
          DrawWorksheet(canvas);
          break;
      }
      cairo_show_page(cr.get());
    }
    drawn = cairo_status(cr.get());
  }
  cairo_surface_finish(surface.get());
  // A failure of the sink is the cause of whatever cairo reports after it.
  for (const cairo_status_t status : {sink.failure, drawn, cairo_surface_status(surface.get())}) {
    if (status != CAIRO_STATUS_SUCCESS) return Rendered{{}, status};
  }
  return Rendered{std::move(sink.pdf), CAIRO_STATUS_SUCCESS};
}

}  // namespace otpad::sheet

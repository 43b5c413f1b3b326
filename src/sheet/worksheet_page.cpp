// SPDX-License-Identifier: MIT
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "pad_definitions/pad_definitions.h"
#include "sheet/pad_reader.h"
#include "sheet/pages.h"

namespace otpad::sheet {
namespace {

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

}  // namespace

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

}  // namespace otpad::sheet

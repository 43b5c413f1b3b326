// SPDX-License-Identifier: MIT
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>

#include "pad_definitions/pad_definitions.h"
#include "pad_definitions/pad_layout.h"
#include "sheet/pages.h"
#include "sheet/tables.h"

namespace otpad::sheet {
namespace {

// The words of a form, and which of its rows is the step of arithmetic, shaded.
struct FormWords {
  std::string_view identifier;
  std::string instruction;
  std::array<std::string_view, 6> rows;
};
constexpr std::size_t kArithmeticRow = 4;

// A value as the examples print it, with a true minus sign.
std::string Value(int v) { return v < 0 ? "\u2212" + std::to_string(-v) : std::to_string(v); }

// What to do with a message longer than the form, the same on both forms.
constexpr std::string_view kLongerMessage =
    " A longer message goes on a second form, the key going on from where this one stopped; "
    "one longer than the page's 99 key groups is sent as two messages, on two pages.";

// Worked on a symbol whose sum is 36 or more, the step that is easy to get wrong.
std::string EncryptInstruction() {
  const HandEncryption example = EncryptByHand('J', '2');
  return "Write the message one symbol to a box, in capitals, without spaces, and below it the "
         "key: the groups of the pad page in order, from the one after the identifier. Add the "
         "two values, and take 36 away if the sum is 36 or more: the symbol of that value is the "
         "ciphertext. For example, the message symbol " +
         std::string(1, example.message) + " (value " + Value(example.message_value) +
         ") under the key symbol " + std::string(1, example.key) + " (value " +
         Value(example.key_value) + "): " + Value(example.message_value) + " + " +
         Value(example.key_value) + " = " + Value(example.sum) + ", 36 or more, and " +
         Value(example.sum) + " \u2212 36 = " + Value(example.ciphertext_value) +
         ", the ciphertext symbol " + std::string(1, example.ciphertext) + "." +
         std::string(kLongerMessage) +
         " Send the identifier, then the ciphertext in groups of five. Destroy the pad page and "
         "the forms once the message is sent.";
}

// Worked on a symbol whose difference is below 0, the step that is easy to get wrong.
std::string DecryptInstruction() {
  const HandDecryption example = DecryptByHand('B', '2');
  return "Write the ciphertext one symbol to a box, as it came, without the identifier before it, "
         "and below it the key: the groups of the pad page with that identifier, in order, "
         "from the one after the identifier. Take the key's value away from the ciphertext's, "
         "and add 36 if the difference is below 0: the symbol of that value is the message. For "
         "example, the ciphertext symbol " +
         std::string(1, example.ciphertext) + " (value " + Value(example.ciphertext_value) +
         ") under the key symbol " + std::string(1, example.key) + " (value " +
         Value(example.key_value) + "): " + Value(example.ciphertext_value) + " \u2212 " +
         Value(example.key_value) + " = " + Value(example.difference) + ", below 0, and " +
         Value(example.difference) + " + 36 = " + Value(example.message_value) +
         ", the message symbol " + std::string(1, example.message) + "." +
         std::string(kLongerMessage) +
         " Destroy the pad page and the forms once the message is read.";
}

FormWords WordsOf(PageKind form) {
  if (form == PageKind::kDecryptionForm) {
    return {"Identifier of the pad page, received in clear before the ciphertext",
            DecryptInstruction(),
            {"ciphertext symbol", "its value", "key symbol", "its value", "difference, + 36 if < 0",
             "message symbol"}};
  }
  return {"Identifier of the pad page, sent in clear before the ciphertext",
          EncryptInstruction(),
          {"message symbol", "its value", "key symbol", "its value", "sum, \u2212 36 if \u2265 36",
           "ciphertext"}};
}

constexpr double kSize = 10;
constexpr double kLeading = 13.5;
constexpr double kFirstLine = kTop + 66;

// Bands of three groups of five, a row for each step of the sum.
constexpr double kLabels = 104;
constexpr double kGap = 8;
constexpr double kRow = 15;
constexpr std::size_t kGroups = 3;
constexpr std::size_t kRows = std::tuple_size_v<decltype(FormWords::rows)>;
constexpr double kBand = kRow * static_cast<double>(kRows) + 14;

// The top of the table of values, below an instruction of `lines` lines, and of the first band.
double ValuesTop(std::size_t lines) {
  return kFirstLine + 24 + kLeading * static_cast<double>(lines) + 4;
}
double BandsTop(std::size_t lines) { return ValuesTop(lines) + 76; }

// How many bands fit on a page `height` points high.
std::size_t BandsOn(double height, std::size_t lines) {
  return static_cast<std::size_t>(std::floor((height - 40 - BandsTop(lines)) / kBand));
}

}  // namespace

FormPage::FormPage(const Typesetter& typesetter, PaperSize paper, PageKind form) {
  const FormWords words = WordsOf(form);
  identifier_ = typesetter.Set(words.identifier, Weight::kRegular, kSize);
  instruction_ = typesetter.Set(words.instruction, Weight::kRegular, kSize, kWidth);
  for (const std::string_view row : words.rows) {
    rows_.push_back(typesetter.Set(row, Weight::kRegular, 8.5));
  }
  const std::size_t groups = BandsOn(paper.height, instruction_.lines.size()) * kGroups;
  for (std::size_t g = 1; g <= groups; ++g) {
    groups_.push_back(typesetter.Set("group " + std::to_string(g), Weight::kRegular, 7));
  }
}

void FormPage::Draw(const Canvas& c) const {
  const double line = kFirstLine;
  Show(c, c.left, line, identifier_);
  Line(c, c.left + identifier_.width + 8, line + 2, c.left + identifier_.width + 108, line + 2,
       0.5);
  Paragraph(c, c.left, line + 24, instruction_, kLeading);

  // The values, in two rows of eighteen.
  constexpr std::size_t kSymbols = NumToCharMap.size();
  constexpr double kValueCell = kWidth / 18;
  const double values = ValuesTop(instruction_.lines.size());
  for (std::size_t half = 0; half < 2; ++half) {
    const double top = values + static_cast<double>(half) * 30;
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

  const double cell = (kWidth - kLabels - kGap * (kGroups - 1)) / (kGroups * kGroupSymbols);
  const double first = BandsTop(instruction_.lines.size());
  const std::size_t bands = groups_.size() / kGroups;
  for (std::size_t b = 0; b < bands; ++b) {
    const double y = first + kBand * static_cast<double>(b);
    for (std::size_t row = 0; row < rows_.size(); ++row) {
      const double top = y + kRow * static_cast<double>(row);
      if (row == kArithmeticRow) {
        Gray(c, 0.9);
        Fill(c, c.left, top, kWidth, kRow);
      }
      Gray(c, 0.25);
      Show(c, c.left + 2, top + kRow * 0.7, rows_.at(row));
    }
    Gray(c, 0);
    for (std::size_t g = 0; g < kGroups; ++g) {
      const double gx = c.left + kLabels + static_cast<double>(g) * (kGroupSymbols * cell + kGap);
      for (std::size_t s = 0; s < kGroupSymbols; ++s) {
        for (std::size_t row = 0; row < rows_.size(); ++row) {
          Box(c, gx + cell * static_cast<double>(s), y + kRow * static_cast<double>(row), cell,
              kRow, 0.4);
        }
      }
      Box(c, gx, y, kGroupSymbols * cell, kRow * static_cast<double>(rows_.size()), 1);
      Gray(c, 0.45);
      Show(c, gx, y - 2.5, groups_.at(b * kGroups + g));
      Gray(c, 0);
    }
  }
}

}  // namespace otpad::sheet

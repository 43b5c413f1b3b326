// SPDX-License-Identifier: MIT
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pad_definitions/pad_definitions.h"
#include "pad_definitions/pad_layout.h"
#include "sheet/pages.h"
#include "sheet/sheet_texts.h"
#include "sheet/tables.h"

namespace otpad::sheet {
namespace {

namespace page = texts::page;

// A value as the examples print it, with a true minus sign.
std::string Value(int v) {
  return v < 0 ? std::string(page::kMinus) + std::to_string(-v) : std::to_string(v);
}

// The rule for what is not one of the pad's symbols, and the arithmetic, worked on the last
// symbol of the rule's own example, under a key symbol that takes the sum past 35: the step that
// is easy to get wrong.
std::string EncryptInstruction() {
  const std::string written = InPadSymbols(page::kRuleExample);
  const HandEncryption example = EncryptByHand(written.back(), 'Q');
  return std::string(page::kAlphabetRule) + std::string(page::kEncryptSteps) +
         std::string(page::kForExample) + std::string(page::kRuleExample) +
         std::string(page::kIsWritten) + written + std::string(page::kItsLastSymbol) +
         std::string(1, example.message) + std::string(page::kValue) +
         Value(example.message_value) + std::string(page::kUnderTheKeySymbol) +
         std::string(1, example.key) + std::string(page::kValue) + Value(example.key_value) +
         "): " + Value(example.message_value) + " + " + Value(example.key_value) + " = " +
         Value(example.sum) + std::string(page::kThirtySixOrMore) + Value(example.sum) + " " +
         std::string(page::kMinus) + " 36 = " + Value(example.ciphertext_value) +
         std::string(page::kTheCiphertextSymbol) + std::string(1, example.ciphertext) + "." +
         std::string(page::kLongerMessage) + std::string(page::kEncryptEnd);
}

// Worked on a symbol whose difference is below 0, the step that is easy to get wrong.
std::string DecryptInstruction() {
  const HandDecryption example = DecryptByHand('B', '2');
  return std::string(page::kDecryptSteps) + std::string(page::kForExampleCiphertext) +
         std::string(1, example.ciphertext) + std::string(page::kValue) +
         Value(example.ciphertext_value) + std::string(page::kUnderTheKey) +
         std::string(1, example.key) + std::string(page::kValue) + Value(example.key_value) +
         "): " + Value(example.ciphertext_value) + " " + std::string(page::kMinus) + " " +
         Value(example.key_value) + " = " + Value(example.difference) +
         std::string(page::kBelowZero) + Value(example.difference) +
         " + 36 = " + Value(example.message_value) + std::string(page::kTheMessageSymbol) +
         std::string(1, example.message) + "." + std::string(page::kDecryptRule) +
         std::string(page::kLongerMessage) + std::string(page::kDecryptEnd);
}

constexpr std::size_t kArithmeticRow = 4;
constexpr double kSize = 10;
constexpr double kLeading = 13.5;
constexpr double kFirstLine = kTop + 66;

// Bands of three groups of five, a row for each step of the sum.
constexpr double kLabels = 104;
constexpr double kGap = 8;
constexpr double kRow = 15;
constexpr std::size_t kGroups = 3;
constexpr std::size_t kRows = std::size(page::kEncryptRows);
static_assert(std::size(page::kDecryptRows) == kRows);
constexpr double kBand = kRow * static_cast<double>(kRows) + 14;
// The table of values, and the box at the foot, for where the key goes on.
constexpr double kValuesHeight = 76;
constexpr double kFootBox = 30;

// The line and group a box asks for, after its words, which end at `x`, on the baseline `y`.
void LineAndGroup(const Canvas& c, double x, double y, const SetText& group) {
  Line(c, x + 6, y + 2, x + 56, y + 2, 0.5);
  Show(c, x + 62, y, group);
  const double after = x + 62 + group.width;
  Line(c, after + 6, y + 2, after + 56, y + 2, 0.5);
}

}  // namespace

FormPage::FormPage(const Typesetter& typesetter, PaperSize paper, PageKind form, int sequence,
                   std::size_t first_group, const Names& names, const Plan& plan)
    : first_(sequence == 0) {
  const bool decrypt = form == PageKind::kDecryptionForm;
  identifier_ = typesetter.Set(decrypt ? page::kReceivedIdentifier : page::kSentIdentifier,
                               Weight::kRegular, kSize);
  if (first_) {
    instruction_ = typesetter.Set(decrypt ? DecryptInstruction() : EncryptInstruction(),
                                  Weight::kRegular, kSize, kWidth);
  } else {
    instruction_ = typesetter.Set(std::string(page::kFormGoesOn) + std::to_string(sequence) +
                                      std::string(page::kFormGoesOnEnd),
                                  Weight::kRegular, kSize, kWidth);
    key_starts_ = typesetter.Set(page::kKeyStartsAt, Weight::kBold, kSize);
  }
  key_goes_on_ = typesetter.Set(page::kKeyGoesOnAt, Weight::kRegular, kSize);
  key_group_ = typesetter.Set(page::kKeyGroup, Weight::kRegular, kSize);
  // Who encrypts, or decrypts, with which pages, on the first form of a pad between two.
  if (first_ && !names[0].empty()) {
    const Ways ways = WaysOf(plan);
    // The pages of a direction, as the forms name them: "pages 2 to 7", or "page 2" for one.
    const std::string own =
        SpanText(ways.first_way_from, ways.first_way_to, page::kFormPage, page::kFormPages);
    const std::string other =
        SpanText(ways.second_way_from, ways.second_way_to, page::kFormPage, page::kFormPages);
    const std::string& a = names[0];
    const std::string& b = names[1];
    const std::string_view does = decrypt ? page::kFormDecryptsWith : page::kFormEncryptsWith;
    // Encrypting, each with the pages of their own direction; decrypting, with the other's.
    const std::string& a_pages = decrypt ? other : own;
    const std::string& b_pages = decrypt ? own : other;
    const std::string_view a_from = decrypt ? b : a;
    const std::string_view a_to = decrypt ? a : b;
    ways_ = typesetter.SetPieces(
        {a, does, a_pages, page::kFormOpen, a_from, page::kDirectionArrow, a_to, page::kFormClose,
         page::kFormAnd, b, page::kFormWith, b_pages, page::kFormOpen, a_to, page::kDirectionArrow,
         a_from, page::kFormClose, page::kFormEnd},
        Weight::kRegular, kSize, kWidth);
  }
  for (const std::string_view row : decrypt ? page::kDecryptRows : page::kEncryptRows) {
    rows_.push_back(typesetter.Set(row, Weight::kRegular, 8.5));
  }
  const double bands_top = BandsTop();
  const auto bands =
      static_cast<std::size_t>(std::floor((paper.height - 40 - kFootBox - bands_top) / kBand));
  for (std::size_t g = 0; g < bands * kGroups; ++g) {
    groups_.push_back(typesetter.Set(
        std::string(page::kGroupLabel) + std::to_string(first_group + g), Weight::kRegular, 7));
  }
}

double FormPage::InstructionTop() const {
  return kFirstLine + 24 + (ways_.lines.empty() ? 0 : kLeading + 4);
}

double FormPage::ValuesTop() const {
  double y = InstructionTop() + kLeading * static_cast<double>(instruction_.lines.size()) + 4;
  if (!first_) y += kLeading + 6;  // the box for where the key goes on from
  return y;
}

double FormPage::BandsTop() const { return ValuesTop() + kValuesHeight; }

void FormPage::Draw(const Canvas& c) const {
  Gray(c, 0);
  const double line = kFirstLine;
  Show(c, c.left, line, identifier_);
  Line(c, c.left + identifier_.width + 8, line + 2, c.left + identifier_.width + 108, line + 2,
       0.5);
  if (!ways_.lines.empty()) Show(c, c.left, line + 24, ways_);
  const double after = Paragraph(c, c.left, InstructionTop(), instruction_, kLeading);
  if (!first_) {
    const double y = after + 4;
    Show(c, c.left, y, key_starts_);
    LineAndGroup(c, c.left + key_starts_.width, y, key_group_);
  }

  // The values, in two rows of eighteen.
  constexpr std::size_t kSymbols = NumToCharMap.size();
  constexpr double kValueCell = kWidth / 18;
  const double values = ValuesTop();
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
  const double first = BandsTop();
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

  // Where the key goes on, for the next form.
  const double foot = first + kBand * static_cast<double>(bands) + 12;
  Show(c, c.left, foot, key_goes_on_);
  LineAndGroup(c, c.left + key_goes_on_.width, foot, key_group_);
}

}  // namespace otpad::sheet

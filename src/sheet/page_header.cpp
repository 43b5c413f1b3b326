// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "sheet/pages.h"
#include "sheet/sheet_texts.h"

namespace otpad::sheet {
namespace {

namespace page = texts::page;
static_assert(std::size(page::kKinds) == kPageKinds);

constexpr double kSize = 10;
constexpr double kTitleSize = 16;
// The title's line, from its baseline: its ink may reach into the top margin, but no nearer the
// edge of the paper than 40 points, nor down onto the line of what the page is, whose letters
// rise to about 70 points from the top. Capitals with two marks above, as in Vietnamese, and
// a letter with two marks below it, stay inside.
constexpr double kTitleBaseline = kTop + 14;
constexpr double kTitleAbove = kTop - 8 - kTitleBaseline;
constexpr double kTitleBelow = kTop + 21 - kTitleBaseline;

std::size_t KindIndex(PageKind kind) { return static_cast<std::size_t>(kind); }

}  // namespace

PageHeader::PageHeader(const Typesetter& typesetter, const Plan& plan, std::string_view heading,
                       const Names& names) {
  for (std::size_t kind = 0; kind < kPageKinds; ++kind) {
    kinds_.at(kind) = typesetter.Set(page::kKinds[kind], Weight::kRegular, kSize);
  }
  if (plan.forms > 1) {
    for (const PageKind form : {PageKind::kEncryptionForm, PageKind::kDecryptionForm}) {
      for (int n = 1; n <= plan.forms; ++n) {
        const std::string text = std::string(page::kKinds[KindIndex(form)]) + ", " +
                                 std::to_string(n) + std::string(page::kFormOf) +
                                 std::to_string(plan.forms);
        forms_.push_back(typesetter.Set(text, Weight::kRegular, kSize));
      }
    }
  }
  double widest = 0;
  for (int copy = 1; copy <= plan.copies; ++copy) {
    const std::size_t owner = static_cast<std::size_t>(copy - 1);
    const SetText& set = copies_.emplace_back(
        !names[0].empty() && owner < names.size()
            ? typesetter.SetPieces({names.at(owner), page::kOwnersCopy}, Weight::kRegular, kSize,
                                   kWidth / 3)
            : typesetter.Set(std::string(page::kCopy) + std::to_string(copy) +
                                 std::string(page::kOf) + std::to_string(plan.copies),
                             Weight::kRegular, kSize));
    widest = std::max(widest, set.width);
  }
  for (int number = 1; number <= plan.pages_per_copy; ++number) {
    const std::string text = std::string(page::kPage) + std::to_string(number) +
                             std::string(page::kOf) + std::to_string(plan.pages_per_copy);
    widest = std::max(widest,
                      numbers_.emplace_back(typesetter.Set(text, Weight::kRegular, kSize)).width);
  }
  // A long title is set smaller rather than cut: every character of it is printed, at the same
  // size on every page. What it takes is its advance or its ink, whichever reaches further: a
  // mark on its last character can hang past the advance.
  const double room = kWidth - widest - 16;
  title_ = typesetter.Set(heading, Weight::kBold, kTitleSize);
  Ink ink = InkOf(title_);
  if (const double extent = std::max(title_.width, ink.right); extent > room) {
    title_ = typesetter.Set(heading, Weight::kBold, kTitleSize * room / extent);
    ink = InkOf(title_);
  }
  title_ink_ = ink;
}

bool PageHeader::TitleStaysOnItsLine() const {
  return title_ink_.top >= kTitleAbove && title_ink_.bottom <= kTitleBelow;
}

void PageHeader::Draw(const Canvas& c, const Page& page) const {
  Gray(c, 0);
  const double right = c.left + kWidth;
  ShowRight(c, right, kTop + 10, copies_.at(static_cast<std::size_t>(page.copy - 1)));
  ShowRight(c, right, kTop + 24, numbers_.at(static_cast<std::size_t>(page.number - 1)));
  Show(c, c.left, kTitleBaseline, title_);
  Gray(c, 0.35);
  const bool form =
      page.kind == PageKind::kEncryptionForm || page.kind == PageKind::kDecryptionForm;
  if (form && !forms_.empty()) {
    const std::size_t of_kind = page.kind == PageKind::kDecryptionForm ? forms_.size() / 2 : 0;
    Show(c, c.left, kTop + 30, forms_.at(of_kind + static_cast<std::size_t>(page.sequence)));
  } else {
    Show(c, c.left, kTop + 30, kinds_.at(KindIndex(page.kind)));
  }
  Gray(c, 0);
  Line(c, c.left, kTop + 40, right, kTop + 40, 0.8);
}

}  // namespace otpad::sheet

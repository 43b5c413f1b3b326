// SPDX-License-Identifier: MIT
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "sheet/pages.h"
#include "sheet/sheet_texts.h"

namespace otpad::sheet {
namespace {

namespace page = texts::page;

// Sets and draws the cover pages: what the copy holds, the rules for its use and an index of its
// pad pages. The constructor sets the words once, and Draw places them for one page at a time,
// reading only what the constructor stored. The first cover page carries the text above its index
// and the others the index alone, so the index starts at one of two fixed heights. Page numbers
// come from the Plan, with the pad pages counted on after the cover pages.
constexpr double kSize = 10;
constexpr double kLeading = 13.5;

// The index's rows, kIndexRowsFirst of them from kIndexTopFirst on the first cover page and
// kIndexRowsNext from kIndexTopNext on the others: on letter, the shorter paper, the last ends
// some 57 points above the foot of the page.
constexpr double kIndexTopFirst = kTop + 262;
constexpr double kIndexTopNext = kTop + 62;
constexpr double kRow = 12.5;
constexpr double kColumn = kWidth / kIndexColumns;
// On letter, 792 points high, the first page has 736 - 310 = 426 points for the index, so at most
// 34 rows of 12.5; the others have 736 - 110 = 626, so at most 50. Raising a row count past that
// stops the build.
static_assert(kIndexTopFirst + kRow * kIndexRowsFirst <= 792 - 56);
static_assert(kIndexTopNext + kRow * kIndexRowsNext <= 792 - 56);

// The direction's value is its place in headings_ and continued_, so the enumerators must stay
// within the size of both.
std::size_t WayIndex(Direction direction) { return static_cast<std::size_t>(direction); }

}  // namespace

// Both ends of a span are included. With 1 cover page, 6 pad pages and a first way of 3, the ways
// are pages 2 to 4 and 5 to 7.
Ways WaysOf(const Plan& plan) {
  const int first = plan.cover_pages + 1;
  const int split = first + static_cast<int>(plan.first_way);
  return {first, split - 1, split, plan.cover_pages + static_cast<int>(plan.pad_pages)};
}

std::string SpanText(int from, int to, std::string_view one, std::string_view many) {
  return from == to ? std::string(one) + std::to_string(from)
                    : std::string(many) + std::to_string(from) + std::string(page::kCoverTo) +
                          std::to_string(to);
}

CoverPage::CoverPage(const Typesetter& typesetter, const Plan& plan, const Names& names,
                     Index index)
    : index_(std::move(index)) {
  // An empty first name means a pad without named owners; only the first is looked at.
  const bool between = !names[0].empty();
  const int first = plan.cover_pages + 1;
  const int last = plan.cover_pages + static_cast<int>(plan.pad_pages);
  // The count goes in front of the plural wording only: SpanText drops that string when there is a
  // single pad page.
  const std::string pages =
      SpanText(first, last, page::kCoverPadPage,
               std::to_string(plan.pad_pages) + std::string(page::kCoverPadPages));
  pad_pages_ =
      typesetter.Set(pages + std::string(page::kCoverOfThisCopy), Weight::kRegular, kSize, kWidth);
  const std::vector<std::string_view> rules = {
      page::kCoverRuleOnce, between ? page::kCoverRuleOrderBetween : page::kCoverRuleOrder,
      page::kCoverRuleDestroy, page::kCoverRuleNoCopy};
  rules_heading_ = typesetter.Set(page::kCoverRules, Weight::kBold, kSize);
  for (std::size_t i = 0; i < rules.size(); ++i) {
    rules_.push_back(typesetter.Set(std::to_string(i + 1) + ". " + std::string(rules[i]),
                                    Weight::kRegular, kSize, kWidth));
  }
  find_ = typesetter.Set(page::kCoverFind, Weight::kRegular, kSize, kWidth);
  page_label_ = typesetter.Set(page::kIndexPage, Weight::kRegular, 7);
  headings_.at(WayIndex(Direction::kEither)) =
      typesetter.Set(page::kIndexEither, Weight::kBold, kSize);
  continued_.at(WayIndex(Direction::kEither)) = typesetter.Set(
      std::string(page::kIndexEither) + std::string(page::kIndexContinued), Weight::kBold, kSize);
  // owners_ and ways_ stay empty here, and Draw then shows nothing for them.
  if (!between) return;

  for (const std::string& name : names) {
    owners_.push_back(typesetter.SetPieces({name, page::kOwnersCopy}, Weight::kBold, 16, kWidth));
  }
  const Ways ways = WaysOf(plan);
  const std::array<std::pair<int, int>, 2> spans = {
      std::pair{ways.first_way_from, ways.first_way_to},
      std::pair{ways.second_way_from, ways.second_way_to}};
  for (std::size_t way = 0; way < 2; ++way) {
    const std::string& from = names.at(way);
    // The other name of the two: way 0 goes from names[0] to names[1], way 1 back again.
    const std::string& to = names.at(1 - way);
    const auto [low, high] = spans.at(way);
    const std::string span = SpanText(low, high, page::kCoverPageOne, page::kCoverPages);
    ways_.push_back(typesetter.SetPieces({span, page::kCoverWay, from, page::kDirectionArrow, to,
                                          page::kCoverOnly, from, page::kCoverOnlyEnd},
                                         Weight::kRegular, kSize, kWidth));
    const Direction direction = way == 0 ? Direction::kFirstToSecond : Direction::kSecondToFirst;
    headings_.at(WayIndex(direction)) =
        typesetter.SetPieces({from, page::kDirectionArrow, to}, Weight::kBold, kSize, kWidth);
    continued_.at(WayIndex(direction)) = typesetter.SetPieces(
        {from, page::kDirectionArrow, to, page::kIndexContinued}, Weight::kBold, kSize, kWidth);
  }
}

void CoverPage::Draw(const Canvas& c, const Page& page) const {
  Gray(c, 0);
  double top = kIndexTopNext;
  if (page.sequence == 0) {
    double y = kTop + 64;
    if (!owners_.empty()) {
      // Copies count from 1 and take the owners in turn: copy 1 the first name, copy 2 the second,
      // copy 3 the first again.
      Show(c, c.left, y, owners_.at(static_cast<std::size_t>(page.copy - 1) % owners_.size()));
      y += 22;
    }
    // Each paragraph starts where the one before ended, so a text that wraps to more lines pushes
    // the rest down.
    y = Paragraph(c, c.left, y, pad_pages_, kLeading);
    for (const SetText& way : ways_) y = Paragraph(c, c.left, y, way, kLeading);
    y += 10;
    Show(c, c.left, y, rules_heading_);
    y += kLeading;
    for (const SetText& rule : rules_) y = Paragraph(c, c.left, y, rule, kLeading);
    y += 8;
    Paragraph(c, c.left, y, find_, kLeading);
    // The index starts here however far the text above reached, as its row count was fixed for
    // this height; the text has to end above it.
    top = kIndexTopFirst;
  }

  for (const IndexPart& part : index_.pages.at(static_cast<std::size_t>(page.sequence))) {
    const std::size_t way = WayIndex(part.direction);
    Gray(c, 0);
    Show(c, c.left, top + 16, part.continued ? continued_.at(way) : headings_.at(way));
    Line(c, c.left, top + 20, c.left + kWidth, top + 20, 0.4);
    // The heading takes up whole rows, so it counts towards the rows a page can hold.
    const double rows_top = top + kRow * kIndexHeadingRows;
    const std::vector<IndexEntry>& entries = index_.Entries(part.direction);
    for (std::size_t i = 0; i < part.count; ++i) {
      const IndexEntry& entry = entries.at(part.first + i);
      // Down each column, then the next.
      const std::size_t column = i / part.rows;
      // With 10 rows, entry 23 is in column 2, row 3, both counted from 0.
      const std::size_t row = i % part.rows;
      const double x = c.left + kColumn * static_cast<double>(column);
      const double baseline = rows_top + kRow * static_cast<double>(row) + 9;
      Gray(c, 0);
      // Set anew for every entry, because the label and the page number below each leave another
      // font current.
      Use(c, c.fonts.mono_bold, 10);
      Show(c, x, baseline, entry.identifier);
      Gray(c, 0.35);
      Show(c, x + 38, baseline, page_label_);
      Use(c, c.fonts.sans, 9);
      // Numbers end 14 points before the next column, so their last digits line up and the next
      // identifier stays clear.
      ShowRight(c, x + kColumn - 14, baseline, std::to_string(entry.page));
    }
    // Moves past the full height of the part, even where its last column is not filled.
    top = rows_top + kRow * static_cast<double>(part.rows);
  }
}

}  // namespace otpad::sheet

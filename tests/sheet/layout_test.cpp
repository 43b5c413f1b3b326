// SPDX-License-Identifier: MIT
#include "sheet/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sheet/sheet_pad.h"

namespace otpad::sheet {
namespace {

// Checks how a pad is laid out on paper: the page sizes, the split of groups into pages and
// copies, the numbering of lines, and the search for two pages that open with the same five
// symbols. Plans from PlanSheet are walked page by page, and LinesOf is given those same pages, so
// the line test rests on the plan being right. PadOf and Distinct build the symbol strings that
// FindSharedIdentifier searches. The tests share no state and can run in any order.
TEST(PaperSize, IsA4OrLetterInPoints) {
  // A4 is 210 by 297 mm, and 210 / 25.4 * 72 = 595.2756 has no exact binary value, hence the
  // tolerance; Letter is 8.5 by 11 inches, exactly 612 by 792 points.
  EXPECT_NEAR(SizeOf(Paper::kA4).width, 595.276, 0.001);
  EXPECT_NEAR(SizeOf(Paper::kA4).height, 841.890, 0.001);
  EXPECT_EQ(SizeOf(Paper::kLetter).width, 612);
  EXPECT_EQ(SizeOf(Paper::kLetter).height, 792);
}

// A pad page carries a message only with a key after its identifier: a last group that would
// be alone on its page is left off, and a pad of one group gives nothing to print.
TEST(PrintedGroups, LeavesOffALastGroupAloneOnItsPage) {
  const std::vector<std::pair<std::size_t, std::size_t>> cases = {
      {1, 0},     {2, 2},     {99, 99},   {100, 100},   {101, 100},       {102, 102},
      {200, 200}, {201, 200}, {401, 400}, {1001, 1000}, {99'901, 99'900}, {100'000, 100'000},
  };
  for (const auto& [groups, printed] : cases) {
    EXPECT_EQ(PrintedGroups(groups), printed) << groups << " groups";
  }
  // Whatever the pad, every page printed holds a key group after its identifier.
  for (std::size_t groups = 2; groups <= 1002; ++groups) {
    const std::size_t printed = PrintedGroups(groups);
    EXPECT_GE(printed + 1, groups);
    for (const Page& page : PlanSheet(printed, 1, {}).pages) {
      if (page.kind != PageKind::kPad) continue;
      EXPECT_GE(page.group_count, 2U) << groups << " groups, page " << page.number;
    }
  }
}

// The expected pages_per_copy counts the pad pages plus one for the table, one for the dice and
// two for the worksheet: 1001 groups with all three give 11 + 1 + 1 + 2 = 15.
struct Case {
  std::size_t groups;
  int copies;
  Extras extras;
  int pages_per_copy;
};

// Every group is on exactly one pad page of each copy, in order; pages are numbered from 1 in
// each copy; the copies are the same page for page; the cover comes first, the extras after the
// pad pages, the forms for encrypting and then those for decrypting, each numbered in turn.
TEST(PlanSheet, PutsEveryGroupOnOnePageOfEachCopy) {
  const std::vector<Case> cases = {
      {1, 2, {}, 2},
      {9, 2, {}, 2},
      {10, 1, {}, 2},
      {11, 2, {}, 2},
      {100, 2, {}, 2},
      {101, 2, {}, 3},
      {1000, 2, {}, 11},
      {1001, 3, {true, true, 1}, 16},
      {250, 10, {false, true, 0}, 5},
      {250, 1, {true, false, 1}, 7},
      {100, 2, {false, false, 1}, 4},
      {100, 2, {false, false, 7}, 16},
      // 1000 pad pages: the index takes five cover pages.
      {100'000, 1, {}, 1005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.groups << " groups, " << c.copies << " copies");
    const Plan plan = PlanSheet(c.groups, c.copies, c.extras);
    EXPECT_EQ(plan.copies, c.copies);
    ASSERT_EQ(plan.pages_per_copy, c.pages_per_copy);
    ASSERT_EQ(plan.pages.size(), static_cast<std::size_t>(c.pages_per_copy * c.copies));
    for (int copy = 1; copy <= c.copies; ++copy) {
      std::size_t next_group = 0;
      std::vector<PageKind> extras;
      int covers = 0;
      for (int n = 1; n <= c.pages_per_copy; ++n) {
        const Page& page =
            plan.pages[static_cast<std::size_t>((copy - 1) * c.pages_per_copy + n - 1)];
        EXPECT_EQ(page.copy, copy);
        EXPECT_EQ(page.number, n);
        const Page& first_copy = plan.pages[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(page.kind, first_copy.kind);
        EXPECT_EQ(page.first_group, first_copy.first_group);
        EXPECT_EQ(page.group_count, first_copy.group_count);
        EXPECT_EQ(page.sequence, first_copy.sequence);
        EXPECT_EQ(page.direction, Direction::kEither);
        if (page.kind == PageKind::kCover) {
          EXPECT_EQ(page.number, covers + 1) << "a cover page after another page";
          EXPECT_EQ(page.sequence, covers++);
          continue;
        }
        if (page.kind != PageKind::kPad) {
          extras.push_back(page.kind);
          continue;
        }
        EXPECT_TRUE(extras.empty()) << "a pad page after an added page";
        EXPECT_EQ(page.first_group, next_group);
        EXPECT_EQ(page.pad_page, next_group / kGroupsPerPage);
        EXPECT_GE(page.group_count, 1U);
        EXPECT_LE(page.group_count, kGroupsPerPage);
        next_group += page.group_count;
      }
      EXPECT_EQ(next_group, c.groups);
      EXPECT_EQ(covers, plan.cover_pages);
      std::vector<PageKind> expected;
      if (c.extras.table) expected.push_back(PageKind::kAdditionTable);
      if (c.extras.dice) expected.push_back(PageKind::kDice);
      for (const PageKind form : {PageKind::kEncryptionForm, PageKind::kDecryptionForm}) {
        for (int n = 0; n < c.extras.forms; ++n) expected.push_back(form);
      }
      EXPECT_EQ(extras, expected);
    }
  }
}

// A pad between two: the first half of its pad pages, rounded up, for messages from the first
// to the second, the rest for the other way, in every copy.
TEST(PlanSheet, GivesEachHalfOfAPadBetweenTwoItsDirection) {
  struct Way {
    std::size_t groups;
    std::size_t pad_pages;
    std::size_t first_way;
  };
  const std::vector<Way> ways = {
      {kBetweenGroups, 2, 1}, {250, 3, 2}, {450, 5, 3}, {5000, 50, 25}, {100'000, 1000, 500}};
  for (const Way& way : ways) {
    SCOPED_TRACE(::testing::Message() << way.groups << " groups");
    const Plan plan = PlanSheet(way.groups, 2, {true, false, 2}, true);
    EXPECT_EQ(plan.pad_pages, way.pad_pages);
    EXPECT_EQ(plan.first_way, way.first_way);
    std::size_t first_way = 0;
    std::size_t second_way = 0;
    for (const Page& page : plan.pages) {
      if (page.kind != PageKind::kPad) {
        EXPECT_EQ(page.direction, Direction::kEither);
        continue;
      }
      const Direction expected =
          page.pad_page < way.first_way ? Direction::kFirstToSecond : Direction::kSecondToFirst;
      EXPECT_EQ(page.direction, expected) << "pad page " << page.pad_page;
      (expected == Direction::kFirstToSecond ? first_way : second_way) += 1;
    }
    EXPECT_EQ(first_way, 2 * way.first_way);
    EXPECT_EQ(second_way, 2 * (way.pad_pages - way.first_way));
  }
}

// The cover's index lists every pad page once, by its identifier, in order within its
// direction, with the number the page has in each copy; and nothing else of the pad.
TEST(IndexOf, ListsEachPageOnceByIdentifierInOrder) {
  for (const bool between : {false, true}) {
    for (const std::size_t pages :
         {std::size_t{2}, std::size_t{7}, std::size_t{321}, kMaxGroups / kGroupsPerPage}) {
      SCOPED_TRACE(::testing::Message() << pages << " pages" << (between ? ", between two" : ""));
      // Identifiers that sort otherwise than the pages: each page's number backwards.
      std::string symbols;
      std::vector<std::string> identifiers;
      for (std::size_t p = 0; p < pages; ++p) {
        std::string id = std::to_string(pages - p);
        id = std::string(5 - id.size(), 'A') + id;
        identifiers.push_back(id);
        symbols += id;
        for (std::size_t g = 1; g < kGroupsPerPage; ++g) symbols += "KKKKK";
      }
      const Plan plan = PlanSheet(pages * kGroupsPerPage, 2, {}, between);
      const Index index = IndexOf(symbols, plan);
      std::vector<std::string> listed;
      for (const Direction way :
           {Direction::kEither, Direction::kFirstToSecond, Direction::kSecondToFirst}) {
        const std::vector<IndexEntry>& entries = index.Entries(way);
        if (!between) {
          EXPECT_EQ(entries.empty(), way != Direction::kEither);
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
          if (i > 0) {
            EXPECT_LT(entries[i - 1].identifier, entries[i].identifier);
          }
          const Page& page = plan.pages.at(static_cast<std::size_t>(entries[i].page - 1));
          EXPECT_EQ(page.kind, PageKind::kPad);
          EXPECT_EQ(page.direction, way);
          EXPECT_EQ(entries[i].identifier, identifiers.at(page.pad_page));
          listed.push_back(entries[i].identifier);
        }
      }
      EXPECT_EQ(listed.size(), pages);
      std::sort(listed.begin(), listed.end());
      EXPECT_TRUE(std::adjacent_find(listed.begin(), listed.end()) == listed.end());
      // The cover pages hold every entry once, each page no more rows than it has.
      ASSERT_EQ(index.pages.size(), static_cast<std::size_t>(plan.cover_pages));
      std::size_t placed = 0;
      for (std::size_t n = 0; n < index.pages.size(); ++n) {
        std::size_t rows = 0;
        for (const IndexPart& part : index.pages[n]) {
          rows += kIndexHeadingRows + part.rows;
          EXPECT_LE(part.count, part.rows * kIndexColumns);
          EXPECT_GT(part.count + kIndexColumns, part.rows * kIndexColumns);
          EXPECT_EQ(part.continued, part.first > 0);
          placed += part.count;
        }
        EXPECT_LE(rows, n == 0 ? kIndexRowsFirst : kIndexRowsNext) << "cover page " << n;
      }
      EXPECT_EQ(placed, pages);
    }
  }
}

// A page's lines are numbered as the lines of otpad's output, ten groups each.
TEST(LinesOf, NumbersLinesAsOtpadPrintsThem) {
  const Plan plan = PlanSheet(1013, 1, {});
  ASSERT_EQ(plan.pages.size(), 12U);
  std::size_t next_line = 1;
  std::size_t next_group = 0;
  for (const Page& page : plan.pages) {
    if (page.kind != PageKind::kPad) continue;
    const std::vector<PadLine> lines = LinesOf(page);
    EXPECT_LE(lines.size(), kLinesPerPage);
    for (const PadLine& line : lines) {
      EXPECT_EQ(line.number, next_line++);
      EXPECT_EQ(line.first_group, next_group);
      next_group += line.group_count;
      EXPECT_TRUE(line.group_count == kLineGroups || next_group == 1013);
    }
  }
  EXPECT_EQ(next_group, 1013U);
  const std::vector<PadLine> last = LinesOf(plan.pages.back());
  ASSERT_EQ(last.size(), 2U);
  EXPECT_EQ(last[1].number, 102U);
  EXPECT_EQ(last[1].group_count, 3U);
}

// The symbols of a pad whose pages begin with `identifiers`, each page filled up with `filler`
// groups; the last page holds `last_page_groups` groups.
std::string PadOf(const std::vector<std::string>& identifiers, const std::string& filler,
                  std::size_t last_page_groups = kGroupsPerPage) {
  std::string symbols;
  for (std::size_t page = 0; page < identifiers.size(); ++page) {
    symbols += identifiers[page];
    const std::size_t groups = page + 1 == identifiers.size() ? last_page_groups : kGroupsPerPage;
    // Counting starts at 1 because the identifier is itself the page's first group; a last page of
    // one group gets no filler.
    for (std::size_t group = 1; group < groups; ++group) symbols += filler;
  }
  return symbols;
}

// Identifiers of their own for `pages` pages (up to 1296), to be repeated where a case asks.
std::vector<std::string> Distinct(std::size_t pages) {
  static constexpr std::string_view kSymbols = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::vector<std::string> identifiers;
  for (std::size_t page = 0; page < pages; ++page) {
    // The page index is written as two base-36 digits: index 998 is 27 * 36 + 26, which gives
    // "ID10X". From index 1296 on, the first digit would be outside kSymbols.
    identifiers.push_back("ID" + std::string(1, kSymbols[page / 36]) +
                          std::string(1, kSymbols[page % 36]) + "X");
  }
  return identifiers;
}

TEST(FindSharedIdentifier, NamesTheFirstPageThatRepeatsAnEarlierOne) {
  struct SharedCase {
    const char* name;
    std::vector<std::string> identifiers;
    std::string filler;
    std::size_t last_page_groups;
    std::optional<SharedIdentifier> shared;
  };
  // Takes the identifiers by value and overwrites page `to` with the one of page `from`, both
  // counted from 1 as in the expected results.
  const auto with = [](std::vector<std::string> ids,
                       std::initializer_list<std::pair<std::size_t, std::size_t>> copies) {
    for (const auto& [from, to] : copies) ids[to - 1] = ids[from - 1];
    return ids;
  };
  // The expected pair is the one whose second page comes earliest: with pages 2 and 9 alike and 4
  // and 6 alike, page 6 is reached before page 9, so 4 and 6 are named. Only a page's first group
  // counts, so fillers equal to an identifier must not be reported.
  const std::vector<SharedCase> cases = {
      {"one page", {"ABCDE"}, "00000", 100, std::nullopt},
      {"one group", {"ABCDE"}, "00000", 1, std::nullopt},
      {"twenty pages of their own", Distinct(20), "00000", 100, std::nullopt},
      {"pages 1 and 2", with(Distinct(2), {{1, 2}}), "00000", 100, {{1, 2, "IDAAX"}}},
      {"pages 3 and 17", with(Distinct(20), {{3, 17}}), "00000", 100, {{3, 17, "IDACX"}}},
      {"a last page of one group", with(Distinct(5), {{1, 5}}), "00000", 1, {{1, 5, "IDAAX"}}},
      {"the second of two pairs ends first",
       with(Distinct(12), {{2, 9}, {4, 6}}),
       "00000",
       100,
       {{4, 6, "IDADX"}}},
      {"three pages", with(Distinct(10), {{1, 5}, {1, 8}}), "00000", 100, {{1, 5, "IDAAX"}}},
      {"an identifier among the groups of other pages", Distinct(4), "IDAAX", 100, std::nullopt},
      {"groups that repeat their page's identifier",
       {"AAAAA", "BBBBB"},
       "AAAAA",
       100,
       std::nullopt},
      {"pages 999 and 1000",
       with(Distinct(1000), {{999, 1000}}),
       "00000",
       7,
       {{999, 1000, Distinct(1000)[998]}}},
  };
  for (const SharedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<SharedIdentifier> found =
        FindSharedIdentifier(PadOf(c.identifiers, c.filler, c.last_page_groups));
    EXPECT_EQ(found.has_value(), c.shared.has_value());
    // A mismatch in presence is already recorded above; skipping here keeps an empty optional from
    // being dereferenced and lets the remaining cases run.
    if (!found || !c.shared) continue;
    EXPECT_EQ(found->first_page, c.shared->first_page);
    EXPECT_EQ(found->second_page, c.shared->second_page);
    EXPECT_EQ(found->identifier, c.shared->identifier);
  }
}

}  // namespace
}  // namespace otpad::sheet

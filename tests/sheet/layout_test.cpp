// SPDX-License-Identifier: MIT
#include "sheet/layout.h"

#include <gtest/gtest.h>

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

TEST(PaperSize, IsA4OrLetterInPoints) {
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
      EXPECT_GE(page.group_count, 2U) << groups << " groups, page " << page.number;
    }
  }
}

struct Case {
  std::size_t groups;
  int copies;
  Extras extras;
  int pages_per_copy;
};

// Every group is on exactly one pad page of each copy, in order; pages are numbered from 1 in
// each copy; the copies are the same page for page; the extras follow the pad pages, the
// worksheet as two forms, for encrypting and then for decrypting.
TEST(PlanSheet, PutsEveryGroupOnOnePageOfEachCopy) {
  const std::vector<Case> cases = {
      {1, 2, {}, 1},
      {9, 2, {}, 1},
      {10, 1, {}, 1},
      {11, 2, {}, 1},
      {100, 2, {}, 1},
      {101, 2, {}, 2},
      {1000, 2, {}, 10},
      {1001, 3, {true, true, true}, 15},
      {250, 10, {false, true, false}, 4},
      {250, 1, {true, false, true}, 6},
      {100, 2, {false, false, true}, 3},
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
      for (int n = 1; n <= c.pages_per_copy; ++n) {
        const Page& page =
            plan.pages[static_cast<std::size_t>((copy - 1) * c.pages_per_copy + n - 1)];
        EXPECT_EQ(page.copy, copy);
        EXPECT_EQ(page.number, n);
        const Page& first_copy = plan.pages[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(page.kind, first_copy.kind);
        EXPECT_EQ(page.first_group, first_copy.first_group);
        EXPECT_EQ(page.group_count, first_copy.group_count);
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
      std::vector<PageKind> expected;
      if (c.extras.table) expected.push_back(PageKind::kAdditionTable);
      if (c.extras.dice) expected.push_back(PageKind::kDice);
      if (c.extras.worksheet) {
        expected.push_back(PageKind::kEncryptionForm);
        expected.push_back(PageKind::kDecryptionForm);
      }
      EXPECT_EQ(extras, expected);
    }
  }
}

// A page's lines are numbered as the lines of otpad's output, ten groups each.
TEST(LinesOf, NumbersLinesAsOtpadPrintsThem) {
  const Plan plan = PlanSheet(1013, 1, {});
  ASSERT_EQ(plan.pages.size(), 11U);
  std::size_t next_line = 1;
  std::size_t next_group = 0;
  for (const Page& page : plan.pages) {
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
    for (std::size_t group = 1; group < groups; ++group) symbols += filler;
  }
  return symbols;
}

// Identifiers of their own for `pages` pages (up to 1296), to be repeated where a case asks.
std::vector<std::string> Distinct(std::size_t pages) {
  static constexpr std::string_view kSymbols = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::vector<std::string> identifiers;
  for (std::size_t page = 0; page < pages; ++page) {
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
  const auto with = [](std::vector<std::string> ids,
                       std::initializer_list<std::pair<std::size_t, std::size_t>> copies) {
    for (const auto& [from, to] : copies) ids[to - 1] = ids[from - 1];
    return ids;
  };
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
    if (!found || !c.shared) continue;
    EXPECT_EQ(found->first_page, c.shared->first_page);
    EXPECT_EQ(found->second_page, c.shared->second_page);
    EXPECT_EQ(found->identifier, c.shared->identifier);
  }
}

}  // namespace
}  // namespace otpad::sheet

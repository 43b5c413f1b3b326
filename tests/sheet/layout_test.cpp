// SPDX-License-Identifier: MIT
#include "sheet/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace otpad::sheet {
namespace {

TEST(PaperSize, IsA4OrLetterInPoints) {
  EXPECT_NEAR(SizeOf(Paper::kA4).width, 595.276, 0.001);
  EXPECT_NEAR(SizeOf(Paper::kA4).height, 841.890, 0.001);
  EXPECT_EQ(SizeOf(Paper::kLetter).width, 612);
  EXPECT_EQ(SizeOf(Paper::kLetter).height, 792);
}

struct Case {
  std::size_t groups;
  int copies;
  Extras extras;
  int pages_per_copy;
};

// Every group is on exactly one pad page of each copy, in order; pages are numbered from 1 in
// each copy; the copies are the same page for page; the extras follow the pad pages.
TEST(PlanSheet, PutsEveryGroupOnOnePageOfEachCopy) {
  const std::vector<Case> cases = {
      {1, 2, {}, 1},
      {9, 2, {}, 1},
      {10, 1, {}, 1},
      {11, 2, {}, 1},
      {100, 2, {}, 1},
      {101, 2, {}, 2},
      {1000, 2, {}, 10},
      {1001, 3, {true, true, true}, 14},
      {250, 10, {false, true, false}, 4},
      {250, 1, {true, false, true}, 5},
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
      if (c.extras.worksheet) expected.push_back(PageKind::kWorksheet);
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
      EXPECT_TRUE(line.group_count == kGroupsPerLine || next_group == 1013);
    }
  }
  EXPECT_EQ(next_group, 1013U);
  const std::vector<PadLine> last = LinesOf(plan.pages.back());
  ASSERT_EQ(last.size(), 2U);
  EXPECT_EQ(last[1].number, 102U);
  EXPECT_EQ(last[1].group_count, 3U);
}

}  // namespace
}  // namespace otpad::sheet

// SPDX-License-Identifier: MIT
#include "sheet/draw.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "sheet/fonts.h"
#include "sheet/layout.h"
#include "sheet/options.h"

namespace otpad::sheet {
namespace {

// Symbols of a pad that compress no better than a real one's.
std::string RandomSymbols(std::size_t groups) {
  static constexpr std::string_view kSymbols = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::mt19937 random(20270104);
  std::string symbols(groups * 5, 'A');
  for (char& c : symbols) c = kSymbols[random() % kSymbols.size()];
  return symbols;
}

// The PDF is gathered in a buffer of PdfBytes, which the memory a sheet needs is reckoned from:
// no sheet is larger, whatever its pages.
TEST(RenderSheet, NeverMakesAFileLargerThanItsBuffer) {
  const LoadedFonts loaded = LoadFonts(BuiltInFontDirectory());
  if (!loaded.fonts) GTEST_SKIP() << "no fonts in " << BuiltInFontDirectory();
  struct Case {
    std::size_t groups;
    int copies;
    Extras extras;
    bool between;
    Paper paper;
  };
  const std::vector<Case> cases = {
      {2, 1, {}, false, Paper::kA4},
      {12, 2, {true, true, 1}, false, Paper::kA4},
      {250, 2, {true, true, 9}, true, Paper::kLetter},
      {3000, 3, {false, false, 2}, true, Paper::kA4},
      {20000, 1, {true, true, 20}, false, Paper::kLetter},
      {100000, 1, {}, true, Paper::kA4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.groups << " groups, " << c.copies << " copies");
    const std::string symbols = RandomSymbols(c.groups);
    const Plan plan = PlanSheet(c.groups, c.copies, c.extras, c.between);
    Options options;
    options.copies = c.copies;
    options.extras = c.extras;
    options.paper = c.paper;
    options.title = "A title of some length, as long as most";
    if (c.between) options.between = {"Alice", "Bob"};
    const Rendered rendered = RenderSheet(symbols, plan, options, *loaded.fonts);
    ASSERT_EQ(rendered.status, CAIRO_STATUS_SUCCESS);
    EXPECT_LE(rendered.pdf.size(), PdfBytes(plan));
    // And for a large one, not far above it, or the memory reckoned would turn sheets away for
    // nothing.
    if (PdfBytes(plan) > std::size_t{1} << 20U) {
      EXPECT_GE(4 * rendered.pdf.size(), 3 * PdfBytes(plan));
    }
  }
}

}  // namespace
}  // namespace otpad::sheet

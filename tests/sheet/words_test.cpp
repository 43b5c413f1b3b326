// SPDX-License-Identifier: MIT
#include "sheet/words.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <optional>
#include <string>

#include "sheet/fonts.h"

namespace otpad::sheet {
namespace {

// The fonts as the program loads them, and fontconfig's and cairo's caches let go of after each
// test, as the program does: a leak check would otherwise count what fontconfig holds.
class TypesetterTest : public testing::Test {
 protected:
  void SetUp() override {
    loaded_ = LoadFonts(BuiltInFontDirectory());
    if (!loaded_.fonts) GTEST_SKIP() << "no fonts in " << BuiltInFontDirectory();
  }
  void TearDown() override {
    loaded_ = LoadedFonts();
    ReleaseFontCaches();
  }
  const Fonts& fonts() const { return *loaded_.fonts; }

 private:
  LoadedFonts loaded_;
};

std::size_t GlyphCount(const SetText& set) {
  std::size_t count = 0;
  for (const auto& line : set.lines) {
    for (const GlyphRun& run : line) count += run.glyphs.size();
  }
  return count;
}

TEST_F(TypesetterTest, SetsEveryCharacterOfTheWords) {
  const Typesetter typesetter(fonts());
  for (const Weight weight : {Weight::kRegular, Weight::kBold}) {
    const SetText set = typesetter.Set("Alice to Bob", weight, 12);
    ASSERT_EQ(set.lines.size(), 1U);
    EXPECT_EQ(GlyphCount(set), 12U);
    EXPECT_GT(set.width, 0);
  }
}

// A character neither face has would otherwise be left out of the page without a word (or drawn
// as a box): it is what Pango gives when it could not load the faces, and is refused as that.
TEST_F(TypesetterTest, RefusesACharacterTheFacesLackRatherThanLeaveItOut) {
  const Typesetter typesetter(fonts());
  EXPECT_THROW(static_cast<void>(typesetter.Set("a\u4e2db", Weight::kRegular, 12)), std::bad_alloc);
  EXPECT_THROW(static_cast<void>(typesetter.Set("\u4e2d", Weight::kBold, 12)), std::bad_alloc);
}

}  // namespace
}  // namespace otpad::sheet

// SPDX-License-Identifier: MIT
#include "sheet/words.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstddef>
#include <fstream>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sheet/faults.h"
#include "sheet/fonts.h"

namespace otpad::sheet {
namespace {

// The fonts as the program loads them.
class TypesetterTest : public testing::Test {
 protected:
  void SetUp() override {
    loaded_ = LoadFonts(BuiltInFontDirectory());
    if (!loaded_.fonts) GTEST_SKIP() << "no fonts in " << BuiltInFontDirectory();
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

// The text of a line's runs, in the order they are shown.
std::vector<std::string> Texts(const std::vector<GlyphRun>& line) {
  std::vector<std::string> texts;
  for (const GlyphRun& run : line) texts.push_back(run.text);
  return texts;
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

// Each run's clusters cover its text and its glyphs exactly, in the order of the text, as cairo
// needs them to put the words into the PDF's text; a right-to-left run says that its glyphs go
// the other way.
TEST_F(TypesetterTest, ClustersCoverEachRunsTextAndGlyphs) {
  const Typesetter typesetter(fonts());
  for (const std::string text :
       {"Alice to Bob", "office", "\u05e9\u05b8\u05c1\u05dc\u05d5\u05b9\u05dd",
        "\u0645\u064e\u0631\u0652\u062d\u064e\u0628\u064b\u0627", "Ti\u1ebfng Vi\u1ec7t",
        "a\u0301\u0301bc"}) {
    const SetText set = typesetter.Set(text, Weight::kBold, 16);
    ASSERT_EQ(set.lines.size(), 1U) << text;
    std::string all;
    for (const GlyphRun& run : set.lines.front()) {
      int bytes = 0;
      int glyphs = 0;
      for (const cairo_text_cluster_t& cluster : run.clusters) {
        EXPECT_TRUE(cluster.num_bytes > 0 || cluster.num_glyphs > 0) << text;
        bytes += cluster.num_bytes;
        glyphs += cluster.num_glyphs;
      }
      EXPECT_EQ(bytes, static_cast<int>(run.text.size())) << text;
      EXPECT_EQ(glyphs, static_cast<int>(run.glyphs.size())) << text;
      all += run.text;
    }
    EXPECT_EQ(all, text);
  }
  const SetText hebrew = typesetter.Set("\u05e9\u05dc\u05d5\u05dd", Weight::kRegular, 12);
  ASSERT_EQ(hebrew.lines.front().size(), 1U);
  const GlyphRun& run = hebrew.lines.front().front();
  EXPECT_EQ(run.flags, CAIRO_TEXT_CLUSTER_FLAG_BACKWARD);
  // Placed from the left: the last letter, final mem, first.
  for (std::size_t i = 1; i < run.glyphs.size(); ++i)
    EXPECT_GT(run.glyphs[i].x, run.glyphs[i - 1].x);
}

// A line of both directions: its runs in the order they are shown, each in its own direction.
TEST_F(TypesetterTest, OrdersAMixedLineAsItIsShown) {
  const Typesetter typesetter(fonts());
  const SetText set = typesetter.Set("Pad \u05e4\u05e0\u05e7\u05e1 12", Weight::kBold, 12);
  ASSERT_EQ(set.lines.size(), 1U);
  const std::vector<GlyphRun>& line = set.lines.front();
  EXPECT_EQ(Texts(line), (std::vector<std::string>{"Pad ", "12", "\u05e4\u05e0\u05e7\u05e1 "}));
  ASSERT_EQ(line.size(), 3U);
  EXPECT_EQ(line[1].flags, cairo_text_cluster_flags_t{});
  EXPECT_EQ(line[2].flags, CAIRO_TEXT_CLUSTER_FLAG_BACKWARD);
  // The runs follow one another from the left without a gap or an overlap.
  EXPECT_LT(line[0].glyphs.back().x, line[1].glyphs.front().x);
  EXPECT_LT(line[1].glyphs.back().x, line[2].glyphs.front().x);
}

// A paragraph is broken between words into lines no wider than asked, and every word is set.
TEST_F(TypesetterTest, BreaksAParagraphBetweenWords) {
  const Typesetter typesetter(fonts());
  const std::string text =
      "Send the identifier in clear, before the ciphertext, so that the other side knows which "
      "page was used.";
  const SetText one = typesetter.Set(text, Weight::kRegular, 10);
  ASSERT_EQ(one.lines.size(), 1U);
  for (const double width : {100.0, 200.0, 300.0}) {
    const SetText set = typesetter.Set(text, Weight::kRegular, 10, width);
    EXPECT_EQ(set.lines.size(), static_cast<std::size_t>(one.width / width) + 1) << width;
    EXPECT_LE(set.width, width);
    std::string words;
    for (const auto& line : set.lines) {
      ASSERT_EQ(line.size(), 1U);
      words += (words.empty() ? "" : " ") + line.front().text;
    }
    EXPECT_EQ(words, text);
  }
  // A word wider than the line stands alone on one.
  const SetText narrow = typesetter.Set("a identifier b", Weight::kRegular, 10, 20);
  ASSERT_EQ(narrow.lines.size(), 3U);
  EXPECT_EQ(narrow.lines[1].front().text, "identifier");
  EXPECT_GT(narrow.width, 20);
}

// A character neither face has would otherwise be left out of the page without a word (or drawn
// as a box): it is refused as that, and named.
TEST_F(TypesetterTest, RefusesACharacterTheFacesLack) {
  const Typesetter typesetter(fonts());
  for (const Weight weight : {Weight::kRegular, Weight::kBold}) {
    try {
      static_cast<void>(typesetter.Set("a\u4e2db", weight, 12));
      ADD_FAILURE() << "U+4E2D was set";
    } catch (const MissingGlyph& missing) {
      EXPECT_EQ(missing.code_point, U'\u4e2d');
    }
  }
}

// Titles in many scripts are set glyph by glyph as they were before the sheet set its own words:
// the same glyphs, in the same order and places (to a thousandth of a point), the same clusters.
TEST_F(TypesetterTest, SetsTitlesAsTheyWereSet) {
  std::ifstream fixture(OTPAD_SHEET_FIXTURES "/titles_as_set.txt");
  ASSERT_TRUE(fixture) << "no " OTPAD_SHEET_FIXTURES "/titles_as_set.txt";
  const Typesetter typesetter(fonts());
  std::string line;
  std::string title;
  SetText set;
  std::size_t run = 0;
  std::size_t glyph = 0;
  std::size_t cluster = 0;
  int titles = 0;
  const auto current = [&]() -> const GlyphRun& { return set.lines.front().at(run - 1); };
  while (std::getline(fixture, line)) {
    std::istringstream words(line);
    std::string what;
    words >> what;
    if (what == "font") {
      std::string file;
      long long size = 0;
      words >> file >> size;
      struct stat status {};
      const std::string path = std::string(BuiltInFontDirectory()) + "/" + file;
      if (stat(path.c_str(), &status) != 0 || status.st_size != size) {
        GTEST_SKIP() << path << " is not the file the titles were set with";
      }
    } else if (what == "title") {
      title = line.substr(6);
      SCOPED_TRACE(title);
      set = typesetter.Set(title, Weight::kBold, 16);
      ASSERT_EQ(set.lines.size(), 1U);
      run = 0;
      ++titles;
    } else if (what == "width") {
      double width = 0;
      words >> width;
      EXPECT_NEAR(set.width, width, 0.001) << title;
    } else if (what == "run") {
      std::string direction;
      words >> direction;
      ASSERT_LT(run, set.lines.front().size()) << title << ": fewer runs";
      ++run;
      glyph = 0;
      cluster = 0;
      EXPECT_EQ(current().flags == CAIRO_TEXT_CLUSTER_FLAG_BACKWARD, direction == "backward")
          << title;
      EXPECT_EQ(current().text, line.substr(5 + direction.size())) << title;
    } else if (what == "glyph") {
      unsigned long index = 0;
      double x = 0;
      double y = 0;
      words >> index >> x >> y;
      ASSERT_LT(glyph, current().glyphs.size()) << title << ": fewer glyphs";
      const cairo_glyph_t& set_glyph = current().glyphs[glyph++];
      EXPECT_EQ(set_glyph.index, index) << title << ", glyph " << glyph;
      EXPECT_NEAR(set_glyph.x, x, 0.001) << title << ", glyph " << glyph;
      EXPECT_NEAR(set_glyph.y, y, 0.001) << title << ", glyph " << glyph;
    } else if (what == "cluster") {
      int bytes = 0;
      int glyphs = 0;
      words >> bytes >> glyphs;
      ASSERT_LT(cluster, current().clusters.size()) << title << ": fewer clusters";
      const cairo_text_cluster_t& set_cluster = current().clusters[cluster++];
      EXPECT_EQ(set_cluster.num_bytes, bytes) << title << ", cluster " << cluster;
      EXPECT_EQ(set_cluster.num_glyphs, glyphs) << title << ", cluster " << cluster;
    } else if (what == "end") {
      EXPECT_EQ(run, set.lines.front().size()) << title << ": more runs";
    }
  }
  EXPECT_GT(titles, 10);
}

TEST_F(TypesetterTest, SetsNothingAsAnEmptyLine) {
  const Typesetter typesetter(fonts());
  for (const double width : {0.0, 100.0}) {
    const SetText set = typesetter.Set("", Weight::kRegular, 10, width);
    ASSERT_EQ(set.lines.size(), 1U);
    EXPECT_TRUE(set.lines.front().empty());
    EXPECT_EQ(set.width, 0);
  }
}

}  // namespace
}  // namespace otpad::sheet

// SPDX-License-Identifier: MIT
#include "sheet/words.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/utf8.h"
#include "sheet/bidi.h"
#include "sheet/faults.h"
#include "sheet/line_breaks.h"
#include "sheet/shaper_font.h"

namespace otpad::sheet {
namespace {

struct BufferDeleter {
  void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};
struct PlanDeleter {
  void operator()(hb_shape_plan_t* plan) const { hb_shape_plan_destroy(plan); }
};
struct OptionsDeleter {
  void operator()(cairo_font_options_t* options) const { cairo_font_options_destroy(options); }
};

// HarfBuzz's OpenType shaper and no other: HarfBuzz would otherwise take the list from the
// environment (HB_SHAPER_LIST), and its fallback shaper knows nothing of the faces' tables.
constexpr const char* kShapers[] = {"ot", nullptr};

// A text's characters, and the byte where each begins; the last offset is the text's end.
struct Characters {
  std::u32string code_points;
  std::vector<std::size_t> offsets;
};

Characters Decode(std::string_view text) {
  Characters characters;
  for (std::size_t at = 0; at < text.size();) {
    const utf8::Char c = utf8::DecodeFirst(text.substr(at));
    characters.code_points.push_back(c.code_point);
    characters.offsets.push_back(at);
    at += c.length;
  }
  characters.offsets.push_back(text.size());
  return characters;
}

bool Weak(hb_script_t script) {
  return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

// The script each character is shaped in. Marks, digits, blanks and punctuation belong to no
// script of their own: they take the script before them, a closing bracket that of its opening
// one, and those at the start the first script that follows.
std::vector<hb_script_t> ScriptsOf(std::u32string_view text) {
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  std::vector<hb_script_t> scripts(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) scripts[i] = hb_unicode_script(unicode, text[i]);
  const auto first = std::find_if_not(scripts.begin(), scripts.end(), Weak);
  hb_script_t current = first == scripts.end() ? HB_SCRIPT_COMMON : *first;
  std::vector<std::pair<FriBidiBracketType, hb_script_t>> open;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!Weak(scripts[i])) {
      current = scripts[i];
      continue;
    }
    scripts[i] = current;
    const FriBidiBracketType bracket = fribidi_get_bracket(text[i]);
    if (bracket == FRIBIDI_NO_BRACKET) continue;
    if ((bracket & FRIBIDI_BRACKET_OPEN_MASK) != 0) {
      open.emplace_back(bracket & FRIBIDI_BRACKET_ID_MASK, current);
      continue;
    }
    for (std::size_t j = open.size(); j > 0; --j) {
      if (open[j - 1].first == bracket) {
        scripts[i] = open[j - 1].second;
        open.resize(j - 1);
        break;
      }
    }
  }
  return scripts;
}

// Characters [begin, end) of a line, of one direction and one script.
struct Item {
  std::size_t begin;
  std::size_t end;
  bool right_to_left;
  hb_script_t script;
};

// The line's items from left to right.
std::vector<Item> ItemsOf(const Characters& characters, bool right_to_left) {
  const std::u32string_view text = characters.code_points;
  const OrderedLine line = OrderLine(text, right_to_left);
  const std::vector<hb_script_t> scripts = ScriptsOf(text);
  std::vector<Item> items;
  for (const LevelRun& run : line.runs) {
    const bool backward = run.level % 2 == 1;
    const std::size_t first = items.size();
    for (std::size_t begin = run.begin; begin < run.end;) {
      std::size_t end = begin + 1;
      while (end < run.end && scripts[end] == scripts[begin]) ++end;
      items.push_back({begin, end, backward, scripts[begin]});
      begin = end;
    }
    // Within a right-to-left run, the scripts too follow one another from the right.
    if (backward) std::reverse(items.begin() + static_cast<std::ptrdiff_t>(first), items.end());
  }
  return items;
}

// The face's font at `size` points, as cairo draws on a PDF: outlines and advances as the font
// gives them, not fitted to a grid of device pixels.
std::unique_ptr<cairo_scaled_font_t, ScaledFontDeleter> ScaledFont(const Font& font, double size) {
  const std::unique_ptr<cairo_font_options_t, OptionsDeleter> options(cairo_font_options_create());
  if (cairo_font_options_status(options.get()) != CAIRO_STATUS_SUCCESS) throw std::bad_alloc();
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
  cairo_matrix_t matrix;
  cairo_matrix_init_scale(&matrix, size, size);
  cairo_matrix_t identity;
  cairo_matrix_init_identity(&identity);
  std::unique_ptr<cairo_scaled_font_t, ScaledFontDeleter> scaled(
      cairo_scaled_font_create(font.face.get(), &matrix, &identity, options.get()));
  const cairo_status_t status = cairo_scaled_font_status(scaled.get());
  if (status == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
  if (status != CAIRO_STATUS_SUCCESS) throw LibraryFailed{cairo_status_to_string(status)};
  return scaled;
}

// How a line of text is set: its runs, its width, and the advance of each cluster of glyphs at
// the byte where the cluster begins.
struct SetLine {
  std::vector<GlyphRun> runs;
  double width = 0;
  std::vector<double> advances;
};

// HarfBuzz's glyphs for the item in `font`, shaped with the rest of the line around it as
// context.
std::unique_ptr<hb_buffer_t, BufferDeleter> Shape(hb_font_t* font, std::string_view text,
                                                  const Characters& characters, const Item& item) {
  std::unique_ptr<hb_buffer_t, BufferDeleter> buffer(hb_buffer_create());
  if (hb_buffer_allocation_successful(buffer.get()) == 0) throw std::bad_alloc();
  hb_buffer_set_direction(buffer.get(), item.right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer.get(), item.script);
  // Characters that show nothing go, as a printed page has no place for them.
  unsigned flags = HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES;
  if (item.begin == 0) flags |= HB_BUFFER_FLAG_BOT;
  if (item.end == characters.code_points.size()) flags |= HB_BUFFER_FLAG_EOT;
  hb_buffer_set_flags(buffer.get(), static_cast<hb_buffer_flags_t>(flags));
  // A mark is a cluster of its own, as far as its glyphs allow: so each glyph maps to as few
  // characters as it can, and a PDF reader gives back the text as written.
  hb_buffer_set_cluster_level(buffer.get(), HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
  const std::size_t begin = characters.offsets[item.begin];
  const std::size_t end = characters.offsets[item.end];
  hb_buffer_add_utf8(buffer.get(), text.data(), static_cast<int>(text.size()),
                     static_cast<unsigned>(begin), static_cast<int>(end - begin));
  if (hb_buffer_allocation_successful(buffer.get()) == 0) throw std::bad_alloc();
  hb_segment_properties_t properties;
  hb_buffer_get_segment_properties(buffer.get(), &properties);
  // Made for a face once and kept with it, or made anew when that could not be kept.
  const std::unique_ptr<hb_shape_plan_t, PlanDeleter> plan(hb_shape_plan_create_cached2(
      hb_font_get_face(font), &properties, nullptr, 0, nullptr, 0, kShapers));
  if (plan.get() == hb_shape_plan_get_empty()) throw std::bad_alloc();
  const bool shaped = hb_shape_plan_execute(plan.get(), font, buffer.get(), nullptr, 0) != 0;
  if (hb_buffer_allocation_successful(buffer.get()) == 0) throw std::bad_alloc();
  if (!shaped) throw ShapingFailed{};
  return buffer;
}

// Whether two shapings gave the same glyphs, clusters and positions.
bool Same(hb_buffer_t* a, hb_buffer_t* b) {
  unsigned count = 0;
  unsigned other = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(a, &count);
  const hb_glyph_info_t* other_infos = hb_buffer_get_glyph_infos(b, &other);
  if (count != other) return false;
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(a, nullptr);
  const hb_glyph_position_t* other_positions = hb_buffer_get_glyph_positions(b, nullptr);
  for (unsigned i = 0; i < count; ++i) {
    const hb_glyph_position_t& p = positions[i];
    const hb_glyph_position_t& q = other_positions[i];
    if (infos[i].codepoint != other_infos[i].codepoint ||
        infos[i].cluster != other_infos[i].cluster || p.x_advance != q.x_advance ||
        p.y_advance != q.y_advance || p.x_offset != q.x_offset || p.y_offset != q.y_offset) {
      return false;
    }
  }
  return true;
}

// The item as cairo draws it, from `pen` points along the line, which it moves on. HarfBuzz
// keeps to itself some of the allocations it fails (a shape plan's features, a table or a
// lookup it could not load stay missing, and the words come out without their kerning or their
// joined forms), and never fails the same one for two fonts made apart: the two must agree.
GlyphRun RunOf(const Font& font,
               const std::unique_ptr<cairo_scaled_font_t, ScaledFontDeleter>& scaled, double scale,
               std::string_view text, const Characters& characters, const Item& item, double& pen,
               std::vector<double>& advances) {
  const std::unique_ptr<hb_buffer_t, BufferDeleter> buffer =
      Shape(font.shapers[0].get(), text, characters, item);
  const std::unique_ptr<hb_buffer_t, BufferDeleter> check =
      Shape(font.shapers[1].get(), text, characters, item);
  if (!Same(buffer.get(), check.get()) || ShaperFontFailed(font.shapers[0].get()) ||
      ShaperFontFailed(font.shapers[1].get())) {
    throw std::bad_alloc();
  }
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
  const std::size_t begin = characters.offsets[item.begin];
  const std::size_t end = characters.offsets[item.end];

  GlyphRun run;
  run.font.reset(cairo_scaled_font_reference(scaled.get()));
  run.glyphs.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    if (infos[i].codepoint == 0) {
      throw MissingGlyph{utf8::DecodeFirst(text.substr(infos[i].cluster)).code_point};
    }
    run.glyphs.push_back(
        {infos[i].codepoint, pen + positions[i].x_offset * scale, -positions[i].y_offset * scale});
    const double advance = positions[i].x_advance * scale;
    advances[infos[i].cluster] += advance;
    pen += advance;
  }
  run.text.assign(text.substr(begin, end - begin));

  // Clusters in the order of the text. A right-to-left run's glyphs are in the opposite order,
  // from the left, which cairo is told.
  run.flags = item.right_to_left ? CAIRO_TEXT_CLUSTER_FLAG_BACKWARD : cairo_text_cluster_flags_t{};
  std::vector<std::pair<std::size_t, int>> clusters;  // first byte, glyphs
  for (unsigned n = 0; n < count; ++n) {
    const std::size_t cluster = infos[item.right_to_left ? count - 1 - n : n].cluster;
    if (clusters.empty() || clusters.back().first != cluster) {
      clusters.emplace_back(clusters.empty() ? begin : cluster, 0);
    }
    ++clusters.back().second;
  }
  for (std::size_t c = 0; c < clusters.size(); ++c) {
    const std::size_t next = c + 1 < clusters.size() ? clusters[c + 1].first : end;
    run.clusters.push_back({static_cast<int>(next - clusters[c].first), clusters[c].second});
  }
  return run;
}

SetLine SetOneLine(const Font& font, double size, std::string_view text, bool right_to_left) {
  SetLine line;
  line.advances.assign(text.size() + 1, 0);
  if (text.empty()) return line;
  const Characters characters = Decode(text);
  const auto scaled = ScaledFont(font, size);
  const double scale = size / hb_face_get_upem(hb_font_get_face(font.shapers[0].get()));
  for (const Item& item : ItemsOf(characters, right_to_left)) {
    line.runs.push_back(
        RunOf(font, scaled, scale, text, characters, item, line.width, line.advances));
  }
  return line;
}

// The words of a paragraph, between its spaces, as byte ranges.
std::vector<std::pair<std::size_t, std::size_t>> WordsOf(std::string_view text) {
  std::vector<std::pair<std::size_t, std::size_t>> words;
  for (std::size_t at = text.find_first_not_of(' '); at != std::string_view::npos;) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    words.emplace_back(at, end);
    at = text.find_first_not_of(' ', end);
  }
  return words;
}

}  // namespace

SetText Typesetter::Set(std::string_view text, Weight weight, double size, double width) const {
  const Font& font = weight == Weight::kBold ? fonts_.sans_bold : fonts_.sans;
  // HarfBuzz makes its table of character properties once for the whole process, and when it
  // cannot, gives an empty one for good, with which every character is of no script and
  // combines with nothing.
  if (hb_unicode_funcs_get_default() == hb_unicode_funcs_get_empty()) throw std::bad_alloc();
  const bool right_to_left = RunsRightToLeft(Decode(text).code_points);
  SetText set;
  SetLine whole = SetOneLine(font, size, text, right_to_left);
  if (width <= 0) {
    set.width = whole.width;
    set.lines.push_back(std::move(whole.runs));
    return set;
  }
  const auto span = [&whole](std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t at = from; at < to; ++at) sum += whole.advances[at];
    return sum;
  };
  const std::vector<std::pair<std::size_t, std::size_t>> words = WordsOf(text);
  std::vector<Word> measured;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::size_t next = i + 1 < words.size() ? words[i + 1].first : words[i].second;
    measured.push_back({span(words[i].first, words[i].second), span(words[i].second, next)});
  }
  const std::vector<std::size_t> starts = BreakLines(measured, width);
  for (std::size_t l = 0; l < starts.size(); ++l) {
    if (words.empty()) {
      set.lines.emplace_back();
      break;
    }
    const std::size_t last = (l + 1 < starts.size() ? starts[l + 1] : words.size()) - 1;
    const std::size_t from = words[starts[l]].first;
    SetLine line =
        SetOneLine(font, size, text.substr(from, words[last].second - from), right_to_left);
    set.width = std::max(set.width, line.width);
    set.lines.push_back(std::move(line.runs));
  }
  return set;
}

SetText Typesetter::SetPieces(const std::vector<std::string_view>& pieces, Weight weight,
                              double size, double room) const {
  const auto join = [&](double at) {
    SetText line;
    line.lines.emplace_back();
    for (const std::string_view piece : pieces) {
      SetText set = Set(piece, weight, at);
      for (GlyphRun& run : set.lines.front()) {
        for (cairo_glyph_t& glyph : run.glyphs) glyph.x += line.width;
        line.lines.front().push_back(std::move(run));
      }
      line.width += set.width;
    }
    return line;
  };
  SetText line = join(size);
  if (room > 0 && line.width > room) line = join(size * room / line.width);
  return line;
}

}  // namespace otpad::sheet

// SPDX-License-Identifier: MIT
#include "sheet/words.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <malloc.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "sheet/room.h"

namespace otpad::sheet {
namespace {

// What setting the words of the largest sheet takes at most, in address space, beside the stacks
// of Pango's threads: its fonts and caches, and the words themselves, with room to spare.
constexpr std::size_t kPangoRoom = std::size_t{16} << 20U;

// Pango looks fonts up in threads of its own: one that starts fontconfig, and for each face asked
// for, one that matches it and one that sorts the fallbacks, each ending when it is done. Two at
// once are what a sheet has been seen to take; room and leave for three is made sure of.
constexpr int kPangoThreads = 3;

// The stack of each of those threads: as large as the C libraries that give threads small stacks
// by default give them, where the same lookups run.
constexpr std::size_t kThreadStack = std::size_t{256} << 10U;

// The address space the C library reserves for a thread's heap of its own (64-bit glibc).
constexpr std::size_t kHeapReserve = std::size_t{64} << 20U;

// The stack a new thread gets when its creator asks for no size, as GLib does.
std::size_t DefaultStack() {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) throw std::bad_alloc();
  std::size_t size = 0;
  const int got = pthread_attr_getstacksize(&attributes, &size);
  pthread_attr_destroy(&attributes);
  if (got != 0) throw std::bad_alloc();
  return size;
}

// Starts `count` threads that live at the same time, and ends them. The first failure to start
// one is thrown as ThreadsUnavailable.
void StartThreads(int count) {
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
  } gate;
  const auto wait = [](void* argument) -> void* {
    auto& g = *static_cast<Gate*>(argument);
    std::unique_lock lock(g.mutex);
    g.opened.wait(lock, [&g] { return g.open; });
    return nullptr;
  };
  std::vector<pthread_t> threads;
  threads.reserve(static_cast<std::size_t>(count));
  int error = 0;
  for (int i = 0; i < count && error == 0; ++i) {
    pthread_t thread{};
    error = pthread_create(&thread, nullptr, wait, &gate);
    if (error == 0) threads.push_back(thread);
  }
  {
    const std::lock_guard lock(gate.mutex);
    gate.open = true;
  }
  gate.opened.notify_all();
  for (const pthread_t thread : threads) pthread_join(thread, nullptr);
  if (error == 0) return;
  // The kernel limits the threads of a user other than root to RLIMIT_NPROC; short of that, a
  // thread that cannot start is memory run out, its stack's or the C library's for it.
  rlimit processes{};
  const bool limited = getuid() != 0 && getrlimit(RLIMIT_NPROC, &processes) == 0 &&
                       processes.rlim_cur != RLIM_INFINITY;
  if (error == EAGAIN && !limited) throw std::bad_alloc();
  throw ThreadsUnavailable{error};
}

// How many threads the process has, or 0 when that cannot be told. It allocates nothing, so that
// a run makes the same allocations however long the wait below takes.
int ThreadCount() {
  const int fd = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::array<char, 1024> buffer{};
  const ssize_t got = read(fd, buffer.data(), buffer.size() - 1);
  close(fd);
  if (got <= 0) return 0;
  // After the name in parentheses (which may hold anything), the fields from the third on: the
  // number of threads is the 20th.
  const std::string_view stat(buffer.data(), static_cast<std::size_t>(got));
  std::size_t at = stat.rfind(')');
  for (int field = 2; field < 20 && at != std::string_view::npos; ++field) {
    at = stat.find(' ', at + 1);
  }
  if (at == std::string_view::npos) return 0;
  int count = 0;
  for (++at; at < stat.size() && stat[at] >= '0' && stat[at] <= '9'; ++at) {
    count = count * 10 + (stat[at] - '0');
  }
  return count;
}

// Pango's threads end on their own a little after the lookups they were started for, and use
// fontconfig until then: it may be let go of (ReleaseFontCaches) only once they have ended, or
// what they make is lost, or its setup freed under them. Waits, for 5 s at most, until the
// process has no more threads than the `before` it had when Pango started.
void AwaitPangoThreads(int before) {
  constexpr timespec kPause{0, 1'000'000};
  for (int i = 0; i < 5000 && ThreadCount() > before; ++i) nanosleep(&kPause, nullptr);
}

// GLib ends the process when it cannot allocate or start a thread, so Pango must never run short:
// its threads are started once here, all at once, before Pango is, and the address space must
// have room for them and for all that Pango takes. With glibc they are given small stacks and no
// heap of their own, which would take 64 MiB of address space each; the room asked for is what
// the threads will take, whether or not the C library took those settings.
void PrepareForPango() {
  bool one_heap = false;
#if defined(__GLIBC__)
  one_heap = mallopt(M_ARENA_MAX, 1) == 1;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) throw std::bad_alloc();
  if (pthread_attr_setstacksize(&attributes, kThreadStack) == 0 &&
      pthread_setattr_default_np(&attributes) == ENOMEM) {
    pthread_attr_destroy(&attributes);
    throw std::bad_alloc();
  }
  pthread_attr_destroy(&attributes);
#endif
  const std::size_t per_thread = DefaultStack() + (one_heap ? 0 : kHeapReserve);
  if (!HasRoom(kPangoRoom + kPangoThreads * per_thread)) throw std::bad_alloc();
  // glibc keeps the stacks of threads that have ended for the next ones: Pango's take these.
  StartThreads(kPangoThreads);
}

struct ConfigDeleter {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct ObjectDeleter {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct DescriptionDeleter {
  void operator()(PangoFontDescription* description) const {
    pango_font_description_free(description);
  }
};
struct IterDeleter {
  void operator()(PangoLayoutIter* iter) const { pango_layout_iter_free(iter); }
};
struct OptionsDeleter {
  void operator()(cairo_font_options_t* options) const { cairo_font_options_destroy(options); }
};

// A fontconfig setup of the program's own that knows only the files of `fonts` that words are
// set in, and has no cache directory: Pango then picks exactly the faces that LoadFonts checked,
// falls back on no other font, and nothing is written. It is made fontconfig's current setup, so
// that the machine's own is never loaded: not by the thread Pango starts to initialise
// fontconfig, nor by cairo, which looks its faces up in the current one.
std::unique_ptr<FcConfig, ConfigDeleter> WordFonts(const Fonts& fonts) {
  std::unique_ptr<FcConfig, ConfigDeleter> config(FcConfigCreate());
  if (!config) throw std::bad_alloc();
  // A root for file names, which fontconfig takes from FONTCONFIG_SYSROOT, would move the files.
  FcConfigSetSysRoot(config.get(), nullptr);
  for (const Font* font : {&fonts.sans, &fonts.sans_bold}) {
    // LoadFonts has read and checked the file: adding it fails only for want of memory.
    if (FcConfigAppFontAddFile(config.get(),
                               reinterpret_cast<const FcChar8*>(font->file.c_str())) != FcTrue) {
      throw std::bad_alloc();
    }
  }
  // fontconfig skips a file it cannot scan: with both read and checked, only for want of memory.
  const FcFontSet* added = FcConfigGetFonts(config.get(), FcSetApplication);
  if (added == nullptr || added->nfont != 2) throw std::bad_alloc();
  if (FcConfigSetCurrent(config.get()) != FcTrue) throw std::bad_alloc();
  return config;
}

double Points(int units) { return pango_units_to_double(units); }

// The run of a layout's line as cairo draws it, `x` points from the line's left end. Empty
// glyphs stand for characters that show nothing. Every other character has a glyph in the faces,
// since the title's are checked (main.cpp) and the other words are the program's own: a
// character that Pango found no face for, or that HarfBuzz gave the missing glyph (0), which it
// gives every character of a face whose file it could not load, means that Pango could not load
// the files that LoadFonts read and checked, for want of memory. It is thrown as that rather than
// left out of the page or drawn as a box.
GlyphRun RunOf(const PangoGlyphItem& item, const char* text, double x) {
  PangoFont* font = item.item->analysis.font;
  cairo_scaled_font_t* scaled = font == nullptr || !PANGO_IS_CAIRO_FONT(font)
                                    ? nullptr
                                    : pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
  // cairo reports a font it cannot use as memory run out, and LoadFonts has checked the files.
  if (scaled == nullptr || cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
    throw std::bad_alloc();
  }
  GlyphRun run;
  run.font.reset(cairo_scaled_font_reference(scaled));
  const PangoGlyphString& glyphs = *item.glyphs;
  for (int i = 0; i < glyphs.num_glyphs; ++i) {
    const PangoGlyph glyph = glyphs.glyphs[i].glyph;
    if (glyph == 0 || (glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0) throw std::bad_alloc();
  }
  const auto usable = [&glyphs](int i) { return glyphs.glyphs[i].glyph != PANGO_GLYPH_EMPTY; };
  int position = 0;
  for (int i = 0; i < glyphs.num_glyphs; ++i) {
    const PangoGlyphInfo& info = glyphs.glyphs[i];
    if (usable(i)) {
      run.glyphs.push_back({info.glyph, x + Points(position + info.geometry.x_offset),
                            Points(info.geometry.y_offset)});
    }
    position += info.geometry.width;
  }
  run.text.assign(text + item.item->offset, static_cast<std::size_t>(item.item->length));
  // Clusters in the order of the text; for a right-to-left run its glyphs are in the opposite
  // order, from the left, which cairo is told.
  const bool backward = (item.item->analysis.level & 1) != 0;
  run.flags = backward ? CAIRO_TEXT_CLUSTER_FLAG_BACKWARD : cairo_text_cluster_flags_t{};
  PangoGlyphItemIter iter;
  // Pango's iterator takes the item as mutable but does not change it.
  auto* mutable_item = const_cast<PangoGlyphItem*>(&item);
  for (gboolean more = pango_glyph_item_iter_init_start(&iter, mutable_item, text); more != 0;
       more = pango_glyph_item_iter_next_cluster(&iter)) {
    int count = 0;
    for (int i = std::min(iter.start_glyph, iter.end_glyph + 1);
         i < std::max(iter.start_glyph + 1, iter.end_glyph); ++i) {
      if (usable(i)) ++count;
    }
    run.clusters.push_back({iter.end_index - iter.start_index, count});
  }
  return run;
}

}  // namespace

struct Typesetter::Pango {
  Pango() = default;
  Pango(const Pango&) = delete;
  Pango& operator=(const Pango&) = delete;
  // The font map holds itself through its caches, and holds the fontconfig setup, until told to
  // let go of both.
  ~Pango() {
    context.reset();
    if (!map) return;
    pango_fc_font_map_shutdown(PANGO_FC_FONT_MAP(map.get()));
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map.get()), nullptr);
    AwaitPangoThreads(threads_before);
  }

  int threads_before = ThreadCount();
  std::unique_ptr<FcConfig, ConfigDeleter> config;
  std::unique_ptr<PangoFontMap, ObjectDeleter> map;
  std::unique_ptr<PangoContext, ObjectDeleter> context;
};

Typesetter::Typesetter(const Fonts& fonts) : pango_(std::make_unique<Pango>()) {
  PrepareForPango();
  pango_->config = WordFonts(fonts);
  pango_->map.reset(pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT));
  // cairo's FreeType fonts come with a fontconfig font map, as cairo is built here.
  if (!pango_->map) throw std::bad_alloc();
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(pango_->map.get()), pango_->config.get());
  pango_->context.reset(pango_font_map_create_context(pango_->map.get()));
  PangoContext* context = pango_->context.get();
  // As cairo draws on a PDF: outlines and advances as the font gives them, not fitted to a grid
  // of device pixels, and glyphs placed where they fall, between whole points too.
  const std::unique_ptr<cairo_font_options_t, OptionsDeleter> options(cairo_font_options_create());
  if (cairo_font_options_status(options.get()) != CAIRO_STATUS_SUCCESS) throw std::bad_alloc();
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context, options.get());
  pango_context_set_round_glyph_positions(context, FALSE);
  // Each paragraph runs in the direction of its first letter that has one; left to right when
  // it has none.
  pango_context_set_base_dir(context, PANGO_DIRECTION_WEAK_LTR);
}

Typesetter::~Typesetter() = default;

SetText Typesetter::Set(std::string_view text, Weight weight, double size, double width) const {
  const std::unique_ptr<PangoLayout, ObjectDeleter> owned(pango_layout_new(pango_->context.get()));
  PangoLayout* layout = owned.get();
  pango_layout_set_auto_dir(layout, TRUE);
  const std::unique_ptr<PangoFontDescription, DescriptionDeleter> description(
      pango_font_description_new());
  pango_font_description_set_family_static(description.get(), "DejaVu Sans");
  pango_font_description_set_weight(
      description.get(), weight == Weight::kBold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description.get(), PANGO_STYLE_NORMAL);
  // In the units of the page, as cairo_set_font_size takes them: points.
  pango_font_description_set_absolute_size(description.get(), size * PANGO_SCALE);
  pango_layout_set_font_description(layout, description.get());
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  if (width > 0) {
    pango_layout_set_width(layout, pango_units_from_double(width));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
  }
  const char* layout_text = pango_layout_get_text(layout);

  SetText set;
  PangoRectangle extents{};
  pango_layout_get_extents(layout, nullptr, &extents);
  set.width = Points(extents.width);
  const std::unique_ptr<PangoLayoutIter, IterDeleter> iter(pango_layout_get_iter(layout));
  do {
    PangoRectangle line_extents{};
    pango_layout_iter_get_line_extents(iter.get(), nullptr, &line_extents);
    const PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter.get());
    std::vector<GlyphRun>& runs = set.lines.emplace_back();
    int x = line_extents.x;
    for (const GSList* node = line->runs; node != nullptr; node = node->next) {
      const auto& item = *static_cast<const PangoGlyphItem*>(node->data);
      runs.push_back(RunOf(item, layout_text, Points(x)));
      x += pango_glyph_string_get_width(item.glyphs);
    }
  } while (pango_layout_iter_next_line(iter.get()) != 0);
  return set;
}

}  // namespace otpad::sheet

// SPDX-License-Identifier: MIT
#include "sheet/draw.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <charconv>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "sheet/canvas.h"
#include "sheet/pages.h"

namespace otpad::sheet {
namespace {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

// The heading of a sheet without a title, on its pages and as the PDF's title.
constexpr std::string_view kDefaultHeading = "One-time pad";

// The file as cairo hands it out, and why gathering it failed, if it did.
struct Sink {
  std::string pdf;
  cairo_status_t failure = CAIRO_STATUS_SUCCESS;
};

// Called from cairo's C code, which an exception must not cross. The failure is kept here as
// well as handed to cairo, so that it counts whatever cairo makes of it.
cairo_status_t Gather(void* closure, const unsigned char* data, unsigned int length) noexcept {
  Sink& sink = *static_cast<Sink*>(closure);
  if (sink.failure != CAIRO_STATUS_SUCCESS) return sink.failure;
  try {
    sink.pdf.append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    sink.failure = CAIRO_STATUS_NO_MEMORY;
  } catch (...) {
    sink.failure = CAIRO_STATUS_WRITE_ERROR;
  }
  return sink.failure;
}

// Whether the file's cross-reference table, as cairo writes it, is where its end says and leads
// to each of its objects. cairo's PDF surface can lose a part of the file for want of memory
// while reporting success (1.16 does, when a stream's compression cannot start while the
// surface is finished); every object after the lost part then stands elsewhere than the table
// says, or the file has no table at all.
bool CrossReferencesHold(std::string_view pdf) {
  constexpr std::string_view kEnd = "%%EOF\n";
  constexpr std::string_view kStart = "startxref\n";
  constexpr std::string_view kTable = "xref\n0 ";
  // Each entry: a 10-digit offset, a 5-digit generation, 'n' (in use) or 'f', a space, "\n".
  constexpr std::size_t kEntry = 20;
  if (!pdf.ends_with(kEnd)) return false;
  const std::size_t start = pdf.rfind(kStart);
  if (start == std::string_view::npos) return false;
  std::size_t table = 0;
  const char* digits = pdf.data() + start + kStart.size();
  const char* digits_end = pdf.data() + pdf.size() - kEnd.size() - 1;
  if (std::from_chars(digits, digits_end, table).ptr != digits_end || table >= start ||
      !pdf.substr(table).starts_with(kTable)) {
    return false;
  }
  std::size_t count = 0;
  const char* count_at = pdf.data() + table + kTable.size();
  const auto [count_end, error] = std::from_chars(count_at, pdf.data() + start, count);
  if (error != std::errc() || *count_end != '\n') return false;
  const std::size_t entries = static_cast<std::size_t>(count_end + 1 - pdf.data());
  if (count == 0 || (start - entries) / kEntry < count) return false;
  for (std::size_t object = 1; object < count; ++object) {
    const std::string_view entry = pdf.substr(entries + object * kEntry, kEntry);
    if (entry.substr(10, 10) != " 00000 n \n") return false;
    std::size_t offset = 0;
    if (std::from_chars(entry.data(), entry.data() + 10, offset).ptr != entry.data() + 10 ||
        offset >= table || !pdf.substr(offset).starts_with(std::to_string(object) + " 0 obj")) {
      return false;
    }
  }
  return true;
}

// The pages of a sheet, with their words set.
struct Pages {
  PageHeader header;
  CoverPage cover;
  PadPage pad;
  std::optional<TablePage> table;
  std::optional<DicePage> dice;
  std::vector<FormPage> encryption;
  std::vector<FormPage> decryption;
};

// The forms of a kind, the groups of each going on from the form before.
std::vector<FormPage> FormsOf(const Typesetter& typesetter, const Plan& plan,
                              const Options& options, PageKind kind) {
  std::vector<FormPage> forms;
  std::size_t next = 1;
  for (int n = 0; n < plan.forms; ++n) {
    next +=
        forms.emplace_back(typesetter, SizeOf(options.paper), kind, n, next, options.between, plan)
            .Groups();
  }
  return forms;
}

// Every word of the sheet is set here, before the first page is drawn.
Pages SetPages(const Fonts& fonts, std::string_view symbols, const Plan& plan,
               const Options& options, std::string_view heading) {
  const Typesetter typesetter(fonts);
  Pages pages{PageHeader(typesetter, plan, heading, options.between),
              CoverPage(typesetter, plan, options.between, IndexOf(symbols, plan)),
              PadPage(typesetter, options.between),
              {},
              {},
              FormsOf(typesetter, plan, options, PageKind::kEncryptionForm),
              FormsOf(typesetter, plan, options, PageKind::kDecryptionForm)};
  if (options.extras.table) pages.table.emplace(typesetter);
  if (options.extras.dice) pages.dice.emplace(typesetter);
  return pages;
}

}  // namespace

Rendered RenderSheet(std::string_view symbols, const Plan& plan, const Options& options,
                     const Fonts& fonts) {
  Sink sink;
  // At once, so that the file never takes twice its size while its buffer grows.
  sink.pdf.reserve(PdfBytes(plan));
  const PaperSize size = SizeOf(options.paper);
  const std::string heading = options.title.empty() ? std::string(kDefaultHeading) : options.title;
  const Pages pages = SetPages(fonts, symbols, plan, options, heading);
  if (!pages.header.TitleStaysOnItsLine()) {
    return Rendered{{}, CAIRO_STATUS_SUCCESS, WordsLeaveTheirLine::kTitle};
  }
  if (!pages.pad.BandsHoldTheirWords()) {
    return Rendered{{}, CAIRO_STATUS_SUCCESS, WordsLeaveTheirLine::kName};
  }
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
      cairo_pdf_surface_create_for_stream(Gather, &sink, size.width, size.height));
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, heading.c_str());
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "otpad-sheet");
  // cairo records the time of the run unless told otherwise; an empty date leaves it out.
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATE_DATE,
                                 options.creation_date.c_str());
  // A context in error ignores every later call, cairo_show_page included, and a surface in
  // error writes nothing more: either leaves a file that looks whole but is cut short.
  cairo_status_t drawn = CAIRO_STATUS_SUCCESS;
  {
    const std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
    const Canvas canvas{cr.get(), fonts, (size.width - kWidth) / 2, size.width, size.height};
    for (const Page& page : plan.pages) {
      if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS ||
          cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        break;
      }
      pages.header.Draw(canvas, page);
      switch (page.kind) {
        case PageKind::kCover:
          pages.cover.Draw(canvas, page);
          break;
        case PageKind::kPad:
          pages.pad.Draw(canvas, page, symbols);
          break;
        case PageKind::kAdditionTable:
          pages.table.value().Draw(canvas);
          break;
        case PageKind::kDice:
          pages.dice.value().Draw(canvas);
          break;
        case PageKind::kEncryptionForm:
          pages.encryption.at(static_cast<std::size_t>(page.sequence)).Draw(canvas);
          break;
        case PageKind::kDecryptionForm:
          pages.decryption.at(static_cast<std::size_t>(page.sequence)).Draw(canvas);
          break;
      }
      cairo_show_page(cr.get());
    }
    drawn = cairo_status(cr.get());
  }
  cairo_surface_finish(surface.get());
  // A failure of the sink is the cause of whatever cairo reports after it.
  for (const cairo_status_t status : {sink.failure, drawn, cairo_surface_status(surface.get())}) {
    if (status != CAIRO_STATUS_SUCCESS) return Rendered{{}, status};
  }
  // The file is written nowhere but into memory, so a part of it lost without a word was lost
  // for want of memory.
  if (!CrossReferencesHold(sink.pdf)) return Rendered{{}, CAIRO_STATUS_NO_MEMORY};
  // So is a date asked for and missing: cairo (1.16) leaves out one it could not copy.
  if (!options.creation_date.empty() &&
      std::string_view(sink.pdf).rfind("/CreationDate (") == std::string_view::npos) {
    return Rendered{{}, CAIRO_STATUS_NO_MEMORY};
  }
  return Rendered{std::move(sink.pdf), CAIRO_STATUS_SUCCESS};
}

}  // namespace otpad::sheet

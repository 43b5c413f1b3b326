// SPDX-License-Identifier: MIT
// otpad-sheet: turns a one-time pad into a PDF to print, in identical copies.

#include <sys/prctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "exit_status.h"
#include "pad_definitions/pad_reader.h"
#include "platform/hex_text.h"
#include "platform/memory.h"
#include "platform/output.h"
#include "platform/quote.h"
#include "platform/utf8.h"
#include "sheet/draw.h"
#include "sheet/faults.h"
#include "sheet/fonts.h"
#include "sheet/layout.h"
#include "sheet/options.h"
#include "sheet/read_all.h"
#include "sheet/sheet_pad.h"
#include "sheet/sheet_texts.h"

#ifndef OTPAD_VERSION
#error "the build defines OTPAD_VERSION"
#endif

namespace otpad::sheet {
namespace {

// Messages to standard error: a failure to write them has nowhere to be reported.
void Say(std::initializer_list<std::string_view> pieces) { WriteAll(STDERR_FILENO, pieces); }

// Memory ran out, wherever it did: in this program or in a library under it.
ExitStatus NoMemory() {
  Say({texts::kProgramPrefix, texts::kNoMemory});
  return kExitUsage;
}

// The first character of a title or a name that the word faces have no glyph for, if any. Both
// are set in bold and in regular.
std::optional<char32_t> Unprintable(std::string_view words, const Fonts& fonts) {
  while (!words.empty()) {
    const utf8::Char c = utf8::DecodeFirst(words);
    if (!HasGlyph(fonts.sans_bold, c.code_point) || !HasGlyph(fonts.sans, c.code_point)) {
      return c.code_point;
    }
    words.remove_prefix(c.length);
  }
  return std::nullopt;
}

// Everything standard output gets, in one write; a failed write is told on standard error.
ExitStatus Print(std::initializer_list<std::string_view> pieces) {
  if (const int error = WriteAll(STDOUT_FILENO, pieces); error != 0) {
    Say({texts::kProgramPrefix, texts::kWriteFailed, ErrorText(error), "\n"});
    return kExitFailure;
  }
  return kExitSuccess;
}

// What the drawing gives: the whole PDF, or the line that says why there is none (after the
// program's prefix) and the status.
struct Drawn {
  ExitStatus status = kExitSuccess;
  std::string pdf;
  std::string refusal;
};

Drawn Refused(ExitStatus status, std::initializer_list<std::string_view> pieces) {
  Drawn drawn{status, {}, {}};
  for (const std::string_view piece : pieces) drawn.refusal += piece;
  return drawn;
}

// A character as a message names it: "U+0041 (A)", or "U+2212" for one that is not ASCII.
std::string CharacterText(char32_t code_point) {
  std::string text = CodePointText(code_point);
  if (code_point > 0x20 && code_point < 0x7F) {
    text.append(" (").append(1, static_cast<char>(code_point)).append(")");
  }
  return text;
}

// What a damaged face lacks, as the end of its one line says it.
std::string DefectText(const FaceDefect& defect) {
  const std::string c = CharacterText(defect.code_point);
  switch (defect.what) {
    case FontDefect::kNoNames:
      return std::string(texts::kFontNoNames);
    case FontDefect::kStyleFlags:
      return std::string(texts::kFontStyleFlags);
    case FontDefect::kCollection:
      return std::string(texts::kFontCollection);
    case FontDefect::kNoCharacterMap:
      return std::string(texts::kFontNoCharacterMap);
    case FontDefect::kWidthTable:
      return std::string(texts::kFontWidthTable);
    case FontDefect::kNoGlyph:
      return std::string(texts::kFontNoGlyph) + c;
    case FontDefect::kUnreadableGlyph:
      return std::string(texts::kFontGlyph) + c + std::string(texts::kFontGlyphUnreadable);
    case FontDefect::kNoOutline:
      return std::string(texts::kFontGlyph) + c + std::string(texts::kFontGlyphNoOutline);
    case FontDefect::kOutlineOutside:
      return std::string(texts::kFontGlyph) + c + std::string(texts::kFontGlyphOutside);
    case FontDefect::kAdvance: {
      std::array<char, 32> em{};
      static_cast<void>(std::snprintf(em.data(), em.size(), "%.3f", defect.advance));
      return std::string(texts::kFontGlyph) + c + std::string(texts::kFontGlyphIs) + em.data() +
             std::string(texts::kFontGlyphEm);
    }
    case FontDefect::kSameGlyphs:
      return std::string(texts::kFontGlyphs) + c + std::string(texts::kFontGlyphsAnd) +
             CharacterText(defect.other) + std::string(texts::kFontGlyphsSame);
    case FontDefect::kShaperTables:
      return std::string(texts::kFontShaperTables);
  }
  return "";
}

// A file's name as a message shows it: as it is, or, when it holds what would not show as itself
// on one line (a line feed, an escape, a byte that is not UTF-8), in the escaped, double-quoted
// form of otpad's messages.
std::string Shown(std::string_view file) {
  return ShowsAsItself(file) ? std::string(file) : Quote(file);
}

// Why the font file cannot serve, as the one line says it.
Drawn FontRefused(const FontProblem& problem) {
  const std::string file = Shown(problem.file);
  switch (problem.fault) {
    case FontFault::kMissing:
      return Refused(kExitFailure, {texts::kNoFont, file, " (", problem.face, texts::kNoFontHint});
    case FontFault::kUnreadable:
      return Refused(kExitFailure, {texts::kFontUnreadable, file, " (", problem.face,
                                    "): ", ErrorText(problem.error), "\n"});
    case FontFault::kUnopenable:
      return Refused(kExitFailure, {texts::kRenderFailed, texts::kFontFile, file, " (",
                                    problem.face, texts::kFontUnusable});
    case FontFault::kWrongFace:
      return Refused(kExitFailure, {texts::kFontFile, file, texts::kFontHolds, Shown(problem.found),
                                    texts::kFontNot, problem.face, "\n"});
    case FontFault::kDamaged:
      return Refused(kExitFailure, {texts::kFontFile, file, " (", problem.face, texts::kFontDamaged,
                                    DefectText(problem.defect), "\n"});
  }
  return Refused(kExitFailure, {texts::kRenderFailed, "\n"});
}

// The directory of the font files: OTPAD_SHEET_FONT_DIR's when it names one, or the build's.
std::string_view FontDirectory() {
  const char* named = std::getenv("OTPAD_SHEET_FONT_DIR");
  return named != nullptr && *named != '\0' ? std::string_view(named) : BuiltInFontDirectory();
}

// The sheet drawn, or the refusal; memory run out is thrown.
Drawn DrawSheet(const Options& options, std::string_view symbols) {
  const LoadedFonts loaded = LoadFonts(FontDirectory());
  if (!loaded.fonts) return FontRefused(loaded.problem);
  const Fonts& fonts = *loaded.fonts;
  const std::array<std::pair<std::string_view, std::string_view>, 3> words = {
      std::pair{std::string_view("--title"), std::string_view(options.title)},
      std::pair{std::string_view("--between"), std::string_view(options.between[0])},
      std::pair{std::string_view("--between"), std::string_view(options.between[1])}};
  for (const auto& [option, text] : words) {
    if (const std::optional<char32_t> bad = Unprintable(text, fonts)) {
      return Refused(kExitUsage, {option, texts::kWordsHold, CodePointText(*bad),
                                  texts::kTitleNoGlyphEnd, texts::kSeeHelp});
    }
  }
  const Plan plan = PlanSheet(symbols.size() / kGroupSymbols, options.copies, options.extras,
                              !options.between[0].empty());
  // A sheet larger than the memory left (a cgroup's limit, the machine's) would have the process
  // killed part way, with nothing said.
  if (UsableMemory().bytes < kWorkingBytes + PdfBytes(plan)) throw std::bad_alloc();
  const Rendered rendered = RenderSheet(symbols, plan, options, fonts);
  if (rendered.leaving == WordsLeaveTheirLine::kTitle) {
    return Refused(kExitUsage, {texts::kTitleLeavesLine, texts::kSeeHelp});
  }
  if (rendered.leaving == WordsLeaveTheirLine::kName) {
    return Refused(kExitUsage, {texts::kNameLeavesLine, texts::kSeeHelp});
  }
  if (rendered.status == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
  if (rendered.status != CAIRO_STATUS_SUCCESS) {
    return Refused(kExitFailure,
                   {texts::kRenderFailed, cairo_status_to_string(rendered.status), "\n"});
  }
  return Drawn{kExitSuccess, rendered.pdf, {}};
}

// The same, with what a library found said as the refusal it is.
Drawn Draw(const Options& options, std::string_view symbols) {
  try {
    return DrawSheet(options, symbols);
  } catch (const MissingGlyph& missing) {
    return Refused(kExitFailure, {texts::kRenderFailed, texts::kNoGlyphFor,
                                  CharacterText(missing.code_point), "\n"});
  } catch (const ShapingFailed&) {
    return Refused(kExitFailure, {texts::kRenderFailed, texts::kShapingFailed});
  } catch (const LibraryFailed& failed) {
    return Refused(kExitFailure, {texts::kRenderFailed, failed.reason, "\n"});
  }
}

// The sheet drawn, and then said or written: the whole file in one write, so that a reader never
// sees half a PDF from a run that succeeded.
ExitStatus Render(const Options& options, std::string_view symbols) {
  const Drawn drawn = Draw(options, symbols);
  if (!drawn.refusal.empty()) {
    Say({texts::kProgramPrefix, drawn.refusal});
    return drawn.status;
  }
  return Print({drawn.pdf});
}

ExitStatus Run(int argc, char** argv) {
  const ParsedOptions parsed = ParseOptions(argc, argv);
  switch (parsed.action) {
    case Action::kRejected:
      Say({texts::kProgramPrefix, parsed.error, texts::kSeeHelp});
      return kExitUsage;
    case Action::kHelp:
      return Print({texts::kHelp});
    case Action::kVersion:
      return Print({texts::kProgramName, " ", OTPAD_VERSION, "\n"});
    case Action::kRun:
      break;
  }
  // The PDF records no date of its making, so that the same pad gives the same bytes, unless
  // SOURCE_DATE_EPOCH names one, as for a reproducible build.
  Options options = parsed.options;
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    const std::optional<std::string> date = CreationDate(epoch);
    if (!date) {
      Say({texts::kProgramPrefix, texts::kBadSourceDateEpoch, Quoted(epoch), "\n"});
      return kExitUsage;
    }
    options.creation_date = *date;
  }
  // Asked before reading, so that nobody types a pad into a run that will refuse it.
  if (isatty(STDOUT_FILENO) == 1) {
    Say({texts::kProgramPrefix, texts::kStdoutIsTerminal});
    return kExitUsage;
  }
  if (isatty(STDIN_FILENO) == 1) Say({texts::kProgramPrefix, texts::kReadingTerminal});
  const Input input = ReadAll(STDIN_FILENO, kMaxInputBytes);
  if (input.outcome == InputOutcome::kFailed) {
    Say({texts::kProgramPrefix, texts::kReadFailed, ErrorText(input.error), "\n"});
    return kExitUsage;
  }
  if (input.outcome == InputOutcome::kTooLarge) {
    Say({texts::kProgramPrefix, texts::kInputTooLarge});
    return kExitUsage;
  }
  const PadRead pad = ReadPad(input.text);
  if (!pad.error.empty()) {
    Say({texts::kProgramPrefix, PadFaultText({pad.line, pad.column, pad.error}), "\n"});
    return kExitUsage;
  }
  const std::size_t groups = pad.symbols.size() / kGroupSymbols;
  const std::size_t printed = PrintedGroups(groups);
  if (printed == 0) {
    Say({texts::kProgramPrefix, texts::kOneGroup});
    return kExitUsage;
  }
  if (!options.between[0].empty() && groups < kBetweenGroups) {
    Say({texts::kProgramPrefix, texts::kBetweenPages, std::to_string(groups),
         texts::kBetweenPagesEnd});
    return kExitUsage;
  }
  if (printed < groups) {
    Say({texts::kProgramPrefix, texts::kGroup, std::to_string(groups), texts::kLeftOff,
         std::to_string((groups + kGroupsPerPage - 1) / kGroupsPerPage), texts::kLeftOffEnd});
  }
  const std::string_view symbols = std::string_view(pad.symbols).substr(0, printed * kGroupSymbols);
  if (const std::optional<SharedIdentifier> shared = FindSharedIdentifier(symbols)) {
    Say({texts::kProgramPrefix, texts::kPages, std::to_string(shared->first_page), texts::kPagesAnd,
         std::to_string(shared->second_page), texts::kSameIdentifier, shared->identifier,
         texts::kSameIdentifierEnd});
    return kExitUsage;
  }
  return Render(options, symbols);
}

}  // namespace
}  // namespace otpad::sheet

int main(int argc, char** argv) {
  using namespace otpad::sheet;
  // The pad lives in this process's memory: no core file is to hold it, and no other process of
  // the same user is to read it.
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    return NoMemory();
  }
}

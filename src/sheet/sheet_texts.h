// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

// Every text otpad-sheet shows on its streams. Messages about the command line, the input and
// the output go to standard error, each as one whole line starting with kProgramPrefix; --help
// and --version go to standard output. Scripts match these texts, so they change only on purpose.
// What is printed on the pages lives with the drawing of each page (pages.h).
namespace otpad::sheet::texts {

inline constexpr std::string_view kProgramName = "otpad-sheet";
inline constexpr std::string_view kProgramPrefix = "otpad-sheet: ";

inline constexpr std::string_view kHelp =
    "Usage: otpad-sheet [OPTION]... < PAD > SHEET.pdf\n"
    "Turns a one-time pad, as `otpad -generate` prints it, into a PDF to print:\n"
    "  otpad -generate -chunks 400 | otpad-sheet --title \"Alice to Bob\" | lp\n"
    "\n"
    "Options:\n"
    "  --copies N      print N identical copies of the pad, 1 to 10 (default 2)\n"
    "  --title TEXT    print TEXT on every page, such as \"Alice to Bob\"\n"
    "  --paper SIZE    a4 or letter (default a4)\n"
    "  --table         add the 36 x 36 addition table\n"
    "  --dice          add the dice page: a pad made by hand with two dice\n"
    "  --worksheet     add forms for encrypting and decrypting by hand\n"
    "  --help          show this text and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Every page of the pad holds 100 groups; its first group is its identifier.\n"
    "Exit status: 0 on success, 1 if the PDF cannot be written, 2 for bad input or options\n"
    "or when memory runs out.\n";

// The version line is kProgramName, a space and the project's version.

// The command line: each message is followed by kSeeHelp.
inline constexpr std::string_view kSeeHelp = " (see otpad-sheet --help)\n";
inline constexpr std::string_view kUnknownOption = "unknown option ";
inline constexpr std::string_view kNeedsValue = " needs a value";
inline constexpr std::string_view kTakesNoValue = " takes no value";
inline constexpr std::string_view kAmbiguousOption = "ambiguous option ";
inline constexpr std::string_view kUnexpectedArgument = "unexpected argument ";
inline constexpr std::string_view kPadOnStdin = ": the pad is read from standard input";
inline constexpr std::string_view kBadCopies = "--copies must be a whole number from 1 to 10, not ";
inline constexpr std::string_view kBadPaper = "--paper must be a4 or letter, not ";
inline constexpr std::string_view kTitleNotUtf8 = "--title is not valid UTF-8";
inline constexpr std::string_view kTitleControl = "--title holds a control character";
inline constexpr std::string_view kTitleTooLong = "--title is longer than 60 characters";
// "--title holds U+XXXX, which the font cannot print", and the same for a format character
// (general category Cf) and the line and paragraph separators U+2028 and U+2029.
inline constexpr std::string_view kTitleNoGlyph = "--title holds ";
inline constexpr std::string_view kTitleNoGlyphEnd = ", which the font cannot print";
inline constexpr std::string_view kTitleHolds = kTitleNoGlyph;
inline constexpr std::string_view kTitleFormat = ", an invisible format character";
inline constexpr std::string_view kTitleSeparator = ", a line or paragraph separator";
// "--title begins with U+0301, a combining mark with nothing before it to combine with".
inline constexpr std::string_view kTitleBegins = "--title begins with ";
inline constexpr std::string_view kTitleMark =
    ", a combining mark with nothing before it to combine with";
// A title whose accents and other marks reach above or below the line it is printed on.
inline constexpr std::string_view kTitleLeavesLine =
    "--title has marks that reach beyond its line, off the top of the page or onto the line "
    "below: use fewer combining marks on a character";
// After "unknown option '-copies'" for a word with one dash that begins a long option's name:
// " (options take two dashes: --copies)", or "--title or --table" for "-t".
inline constexpr std::string_view kTwoDashes = " (options take two dashes: ";

// Standard output must not be a terminal.
inline constexpr std::string_view kStdoutIsTerminal =
    "standard output is a terminal: otpad-sheet writes a PDF, so redirect it to a file or a "
    "printer, as in: otpad -generate | otpad-sheet > pads.pdf, or: otpad -generate | otpad-sheet | "
    "lp\n";

// Said once, before reading, when standard input is a terminal: the program would otherwise
// wait for the pad with nothing on the screen.
inline constexpr std::string_view kReadingTerminal =
    "reading the pad from the terminal; end it with Ctrl-D on a line of its own\n";

// The input. A refusal of the pad text is "line L, column C: " and one of the pad reader's texts
// (pad_definitions/pad_reader.cpp); after its "more than 100000 groups" comes kSplitThePad.
inline constexpr std::string_view kReadFailed = "cannot read standard input: ";
inline constexpr std::string_view kInputTooLarge =
    "standard input holds more than 16 MiB, far more than a pad of 100000 groups\n";
inline constexpr std::string_view kSplitThePad =
    ": a sheet takes at most that many (1000 pages a copy); split the pad";

// A pad's page holds its identifier, then the key: a pad of a single group has no key at all. A
// last group that would stand alone on a page is left off with a note, as in "group 401, the
// last, is left off: alone on page 5 it would be an identifier with no key after it", and the
// sheet is made (status 0).
inline constexpr std::string_view kOneGroup =
    "the pad is a single group, an identifier with no key after it: generate a pad of at least 2 "
    "groups, as in: otpad -generate -chunks 100\n";
inline constexpr std::string_view kGroup = "group ";
inline constexpr std::string_view kLeftOff = ", the last, is left off: alone on page ";
inline constexpr std::string_view kLeftOffEnd = " it would be an identifier with no key after it\n";

// A pad two of whose pages have the same identifier, as in "pages 3 and 17 have the same
// identifier ABCDE, ...": the other side could not tell from the identifier which page was used.
inline constexpr std::string_view kPages = "pages ";
inline constexpr std::string_view kPagesAnd = " and ";
inline constexpr std::string_view kSameIdentifier = " have the same identifier ";
inline constexpr std::string_view kSameIdentifierEnd =
    ", so the identifier sent would not say which page was used: generate a new pad\n";

// The environment: "SOURCE_DATE_EPOCH must be ..., not '...'".
inline constexpr std::string_view kBadSourceDateEpoch =
    "SOURCE_DATE_EPOCH must be a whole number of seconds since 1970 from 0 to 253402300799, not ";

// The output.
inline constexpr std::string_view kWriteFailed = "cannot write to standard output: ";
inline constexpr std::string_view kRenderFailed = "cannot make the PDF: ";
inline constexpr std::string_view kNoMemory = "not enough memory\n";

// The fonts, each named by its file and its face: "cannot find the font file FILE (FACE): ...",
// "cannot read the font file FILE (FACE): REASON", "cannot make the PDF: the font file FILE
// (FACE) is damaged or unreadable" when FreeType cannot open it, "the font file FILE holds FOUND,
// not FACE", and "the font file FILE (FACE) is damaged: WHAT" when it lacks what the sheet needs.
inline constexpr std::string_view kNoFont = "cannot find the font file ";
inline constexpr std::string_view kNoFontHint =
    "): install fonts-dejavu-core (Debian: apt-get install fonts-dejavu-core), or set "
    "OTPAD_SHEET_FONT_DIR to a directory that holds it\n";
inline constexpr std::string_view kFontUnreadable = "cannot read the font file ";
inline constexpr std::string_view kFontFile = "the font file ";
inline constexpr std::string_view kFontUnusable = ") is damaged or unreadable\n";
inline constexpr std::string_view kFontHolds = " holds ";
inline constexpr std::string_view kFontNot = ", not ";
inline constexpr std::string_view kFontDamaged = ") is damaged: ";
// What a damaged face lacks, naming characters as "U+0041 (A)": "it has no glyph for C", "its
// glyph for C cannot be read", "... draws nothing", "... reaches far outside its em square",
// "its glyph for C is 0.700 em wide", "its glyphs for C and D are the same".
inline constexpr std::string_view kFontNoNames = "its family or style name cannot be read";
inline constexpr std::string_view kFontStyleFlags =
    "its style flags and weight are not those of its name";
inline constexpr std::string_view kFontCollection = "it holds a collection of faces, not one";
inline constexpr std::string_view kFontNoCharacterMap = "its table of characters cannot be read";
inline constexpr std::string_view kFontWidthTable = "its table of widths does not fit its glyphs";
inline constexpr std::string_view kFontNoGlyph = "it has no glyph for ";
inline constexpr std::string_view kFontGlyph = "its glyph for ";
inline constexpr std::string_view kFontGlyphUnreadable = " cannot be read";
inline constexpr std::string_view kFontGlyphNoOutline = " draws nothing";
inline constexpr std::string_view kFontGlyphOutside = " reaches far outside its em square";
inline constexpr std::string_view kFontGlyphIs = " is ";
inline constexpr std::string_view kFontGlyphEm = " em wide";
inline constexpr std::string_view kFontGlyphs = "its glyphs for ";
inline constexpr std::string_view kFontGlyphsAnd = " and ";
inline constexpr std::string_view kFontGlyphsSame = " are the same";
inline constexpr std::string_view kFontShaperTables =
    "HarfBuzz cannot read its tables of glyph classes, substitutions or positions";

// Setting the words, after "cannot make the PDF: ": "the font has no glyph for U+4E2D".
inline constexpr std::string_view kNoGlyphFor = "the font has no glyph for ";
inline constexpr std::string_view kShapingFailed = "HarfBuzz could not shape the words\n";

}  // namespace otpad::sheet::texts

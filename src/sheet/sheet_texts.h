// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

// Every text otpad-sheet shows on its streams, and every text it prints on its pages (at the end,
// in texts::page). Messages about the command line, the input and the output go to standard
// error, each as one whole line starting with kProgramPrefix; --help and --version go to standard
// output. Scripts match these texts, so they change only on purpose.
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
    "  --between A B   a pad for two people, A and B: the first half of its pages only\n"
    "                  for A to encrypt with, to B, the rest only for B, to A; a copy each\n"
    "  --paper SIZE    a4 or letter (default a4)\n"
    "  --table         add the 36 x 36 addition table\n"
    "  --dice          add the dice page: a pad made by hand with two dice\n"
    "  --forms N       add N forms for encrypting and N for decrypting by hand, 1 to 20\n"
    "                  (a page's longest message takes 7 on A4, 9 on letter)\n"
    "  --worksheet     the same as --forms 1\n"
    "  --help          show this text and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Each copy opens with a cover: the rules, and the pages by their identifiers.\n"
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
inline constexpr std::string_view kBadForms = "--forms must be a whole number from 1 to 20, not ";
// A title, or a name of --between, each after the option's name: "--title is not valid UTF-8",
// "--between holds a control character", "--title is longer than 60 characters", "--title holds
// U+XXXX, which the font cannot print", the same for a format character (general category Cf)
// and the line and paragraph separators U+2028 and U+2029, and "--title begins with U+0301, a
// combining mark with nothing before it to combine with".
inline constexpr std::string_view kWordsNotUtf8 = " is not valid UTF-8";
inline constexpr std::string_view kWordsControl = " holds a control character";
inline constexpr std::string_view kWordsTooLong = " is longer than 60 characters";
inline constexpr std::string_view kWordsHold = " holds ";
inline constexpr std::string_view kTitleNoGlyphEnd = ", which the font cannot print";
inline constexpr std::string_view kTitleFormat = ", an invisible format character";
inline constexpr std::string_view kTitleSeparator = ", a line or paragraph separator";
inline constexpr std::string_view kWordsBegin = " begins with ";
inline constexpr std::string_view kTitleMark =
    ", a combining mark with nothing before it to combine with";
// A title whose accents and other marks reach above or below the line it is printed on.
inline constexpr std::string_view kTitleLeavesLine =
    "--title has marks that reach beyond its line, off the top of the page or onto the line "
    "below: use fewer combining marks on a character";
// The same of a name, in the band that says a pad page's direction.
inline constexpr std::string_view kNameLeavesLine =
    "--between has a name whose marks reach beyond its line, out of the band of a page's "
    "direction: use fewer combining marks on a character";
// --between's names.
inline constexpr std::string_view kBetweenTwoNames =
    "--between needs two names, as in: --between Alice Bob";
inline constexpr std::string_view kBetweenBlank = "--between takes no name of blanks only";
inline constexpr std::string_view kBetweenSame = "--between needs two different names";
inline constexpr std::string_view kBetweenCopies =
    "--between prints one copy for each of the two: --copies must be 2 with it";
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

// A pad too small to be between two, as in "--between needs a page each way: a pad of at least
// 102 groups, not 57, as in: otpad -generate -chunks 200".
inline constexpr std::string_view kBetweenPages =
    "--between needs a page each way: a pad of at least 102 groups, not ";
inline constexpr std::string_view kBetweenPagesEnd = ", as in: otpad -generate -chunks 200\n";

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

// What the pages say, in DejaVu Sans: every character of these is one the word faces are checked
// for (font_checks.cpp). Where a name of --between or a number goes in, a text ends or begins
// there, as in kDirectionOnly: "Alice" + kDirectionArrow + "Bob" + kDirectionOnly + "Alice" +
// kDirectionOnlyEnd.
namespace otpad::sheet::texts::page {

// What each kind of page is, under the title, in the order of PageKind; a form of several says
// which, as in "Form for encrypting by hand, 2 of 7".
inline constexpr std::string_view kKinds[] = {
    "Cover: the rules of this pad, and its pages by identifier",
    "Pad page: one message",
    "Addition table",
    "Dice: making a pad by hand",
    "Form for encrypting by hand",
    "Form for decrypting by hand",
};
inline constexpr std::string_view kFormOf = " of ";
// At the top right of every page: "copy 1 of 2", or of a pad between two "Alice's copy", then
// "page 3 of 12".
inline constexpr std::string_view kCopy = "copy ";
inline constexpr std::string_view kOf = " of ";
inline constexpr std::string_view kOwnersCopy = "'s copy";
inline constexpr std::string_view kPage = "page ";

// The direction of a pad page between two, in its band: "Alice → Bob: only Alice encrypts with
// this page".
inline constexpr std::string_view kDirectionArrow = " \u2192 ";
inline constexpr std::string_view kDirectionOnly = ": only ";
inline constexpr std::string_view kDirectionOnlyEnd = " encrypts with this page";

// A pad page.
inline constexpr std::string_view kIdentifierLabel = "IDENTIFIER";
inline constexpr std::string_view kPadInstruction =
    "Send the identifier in clear, before the ciphertext, so that the other side knows which "
    "page was used. The key is the groups after it. Use this page for one message only, then "
    "destroy it.";
// The marks of a spent page, ticked and dated by each side on its own copy, so that neither
// takes a spent page for a fresh one.
inline constexpr std::string_view kUsedOn = "used on";
inline constexpr std::string_view kDestroyed = "destroyed";
inline constexpr std::string_view kPadFooter =
    "Every copy holds the same pages with the same identifiers: compare them with the other copy "
    "before you part. Never encrypt twice with the same groups.";

// The cover: whose copy (a pad between two), how many pad pages and where, who encrypts with
// which, the rules, and the index. "12 pad pages, pages 2 to 13 of this copy, each the key of one
// message."; "Pages 2 to 7: Alice → Bob, only Alice encrypts with them."
inline constexpr std::string_view kCoverPadPages = " pad pages, pages ";
inline constexpr std::string_view kCoverPadPage = "1 pad page, page ";
inline constexpr std::string_view kCoverTo = " to ";
inline constexpr std::string_view kCoverOfThisCopy = " of this copy, each the key of one message.";
inline constexpr std::string_view kCoverPages = "Pages ";
inline constexpr std::string_view kCoverPageOne = "Page ";
inline constexpr std::string_view kCoverWay = ": ";
inline constexpr std::string_view kCoverOnly = ", only ";
inline constexpr std::string_view kCoverOnlyEnd = " encrypts with them.";
inline constexpr std::string_view kCoverRules = "The rules";
inline constexpr std::string_view kCoverRuleOnce =
    "Use each page once, for one message, and never again.";
inline constexpr std::string_view kCoverRuleOrder =
    "Encrypt with the first page not yet used, in order.";
inline constexpr std::string_view kCoverRuleOrderBetween =
    "Encrypt only with the pages of your own direction, the first not yet used, in order.";
inline constexpr std::string_view kCoverRuleDestroy =
    "Once the message is sent or read, tick the page's \"used on\" box, date it, and destroy it.";
inline constexpr std::string_view kCoverRuleNoCopy =
    "Never copy or reprint this pad, and keep no file of it.";
inline constexpr std::string_view kCoverFind =
    "To read a message, find its page below by the identifier sent in clear before it: the "
    "index lists the pages' identifiers in order, with their numbers, and nothing of a key.";
inline constexpr std::string_view kIndexEither = "Pages by identifier";
inline constexpr std::string_view kIndexContinued = ", continued";
inline constexpr std::string_view kIndexPage = "page";

// The addition table.
inline constexpr std::string_view kTableEncrypt =
    "Encrypt: the row of the message symbol and the column of the key symbol meet at the "
    "ciphertext symbol (row G, column 2 holds 8).";
inline constexpr std::string_view kTableDecrypt =
    "Decrypt: go down the column of the key symbol to the ciphertext symbol; the label of its row "
    "is the message symbol.";
inline constexpr std::string_view kTableKey = "key symbol";
inline constexpr std::string_view kTableMessage = "message symbol";
// "The values: A=0 B=1 ... 9=35".
inline constexpr std::string_view kTableValues = "The values:";

// The dice page.
inline constexpr std::string_view kDiceThrow =
    "Throw a white and a black die together. The row of the white die and the column of the black "
    "die meet at the next symbol of the pad. The 36 outcomes of the pair give the 36 symbols, each "
    "exactly once, so fair dice give every symbol with the same chance and no throw is wasted.";
inline constexpr std::string_view kDiceGrid =
    "Write the symbols below, five to a group, ten groups to a line, as on a pad page; the first "
    "group is the page's identifier. Copy the page by hand for the other side and compare the "
    "copies symbol by symbol. To spot-check a printed page, count a few symbols on it: each comes "
    "up about 14 times in 100 groups, seldom fewer than 6 or more than 22 times.";
inline constexpr std::string_view kDiceBlack = "black die";
inline constexpr std::string_view kDiceWhite = "white die";

// The forms. The rule for what is not one of the pad's symbols, and the worked examples, in
// the words of worksheet_page.cpp's instructions; a minus sign is U+2212.
inline constexpr std::string_view kMinus = "\u2212";
inline constexpr std::string_view kSentIdentifier =
    "Identifier of the pad page, sent in clear before the ciphertext";
inline constexpr std::string_view kReceivedIdentifier =
    "Identifier of the pad page, received in clear before the ciphertext";
// The rule, and the phrase its example writes out.
inline constexpr std::string_view kAlphabetRule =
    "Write the message one symbol to a box, in the pad's symbols only: capitals and digits, "
    "without spaces, each full stop written as X and every other sign left out.";
inline constexpr std::string_view kRuleExample = "Go north.";
inline constexpr std::string_view kEncryptSteps =
    " Below it write the key: the groups of the pad page in order, from the one after the "
    "identifier. Add the two values, and take 36 away if the sum is 36 or more: the symbol of "
    "that value is the ciphertext.";
// 'For example, "Go north." is written GONORTHX, and its last symbol, the message symbol X
// (value 23), under the key symbol Q (value 16): 23 + 16 = 39, 36 or more, and 39 − 36 = 3, the
// ciphertext symbol D.'
inline constexpr std::string_view kForExample = " For example, \"";
inline constexpr std::string_view kIsWritten = "\" is written ";
inline constexpr std::string_view kItsLastSymbol = ", and its last symbol, the message symbol ";
inline constexpr std::string_view kValue = " (value ";
inline constexpr std::string_view kUnderTheKeySymbol = "), under the key symbol ";
inline constexpr std::string_view kThirtySixOrMore = ", 36 or more, and ";
inline constexpr std::string_view kTheCiphertextSymbol = ", the ciphertext symbol ";
inline constexpr std::string_view kEncryptEnd =
    " Send the identifier, then the ciphertext in groups of five. Destroy the pad page and the "
    "forms once the message is sent.";
inline constexpr std::string_view kDecryptSteps =
    "Write the ciphertext one symbol to a box, as it came, without the identifier before it, "
    "and below it the key: the groups of the pad page with that identifier, in order, from the "
    "one after the identifier. Take the key's value away from the ciphertext's, and add 36 if "
    "the difference is below 0: the symbol of that value is the message.";
// 'For example, the ciphertext symbol B (value 1) under the key symbol 2 (value 28): 1 − 28 =
// −27, below 0, and −27 + 36 = 9, the message symbol J.'
inline constexpr std::string_view kForExampleCiphertext = " For example, the ciphertext symbol ";
inline constexpr std::string_view kUnderTheKey = ") under the key symbol ";
inline constexpr std::string_view kBelowZero = ", below 0, and ";
inline constexpr std::string_view kTheMessageSymbol = ", the message symbol ";
inline constexpr std::string_view kDecryptRule =
    " The message comes out in the pad's symbols, without spaces: an X may stand for a full stop.";
inline constexpr std::string_view kDecryptEnd =
    " Destroy the pad page and the forms once the message is read.";
// What to do with a message longer than the form, the same on both forms.
inline constexpr std::string_view kLongerMessage =
    " A longer message goes on the next form: note in the box at the foot where the key goes on, "
    "and start the next form from there. One longer than the page's 99 key groups is sent as two "
    "messages, on two pages.";
// The first words of a form after the first, as in "This form goes on from form 1, the key from
// where its box says it goes on."
inline constexpr std::string_view kFormGoesOn = "This form goes on from form ";
inline constexpr std::string_view kFormGoesOnEnd = ", the key from where its box says it goes on.";
// The boxes that chain the forms: "The key goes on at line __ group __".
inline constexpr std::string_view kKeyStartsAt = "The key goes on at line";
inline constexpr std::string_view kKeyGoesOnAt = "If the message goes on, the key goes on at line";
inline constexpr std::string_view kKeyGroup = "group";
// Who sends with which pages, on the forms of a pad between two: "Alice encrypts with pages 2 to
// 7 (Alice → Bob), Bob with pages 8 to 13 (Bob → Alice).", or "with page 2" for one.
inline constexpr std::string_view kFormEncryptsWith = " encrypts with ";
inline constexpr std::string_view kFormDecryptsWith = " decrypts with ";
inline constexpr std::string_view kFormWith = " with ";
inline constexpr std::string_view kFormPages = "pages ";
inline constexpr std::string_view kFormPage = "page ";
inline constexpr std::string_view kFormOpen = " (";
inline constexpr std::string_view kFormClose = ")";
inline constexpr std::string_view kFormAnd = ", ";
inline constexpr std::string_view kFormEnd = ".";
// The rows of a band of a form, the fifth the step of arithmetic.
inline constexpr std::string_view kEncryptRows[] = {
    "message symbol", "its value", "key symbol", "its value", "sum, \u2212 36 if \u2265 36",
    "ciphertext"};
inline constexpr std::string_view kDecryptRows[] = {
    "ciphertext symbol",       "its value",     "key symbol", "its value",
    "difference, + 36 if < 0", "message symbol"};
inline constexpr std::string_view kGroupLabel = "group ";

}  // namespace otpad::sheet::texts::page

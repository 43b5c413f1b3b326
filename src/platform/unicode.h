// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace otpad::unicode {

// Character properties from the Unicode Character Database, as tables generated from ICU by
// tools/gen_unicode_tables.cpp into unicode_tables.inc. Code points above U+10FFFF have none.

// True for a letter, mark, number, punctuation character or symbol (general categories L, M, N,
// P, S), and for the ASCII space.
bool IsPrint(char32_t code_point);

// True for a format character (general category Cf): it shows nothing, but can reverse, join,
// hide or reorder the text around it, as U+202E RIGHT-TO-LEFT OVERRIDE and U+200B ZERO WIDTH
// SPACE do.
bool IsFormat(char32_t code_point);

// True for a space separator (general category Zs): U+0020, U+00A0 NO-BREAK SPACE and the other
// blanks of one width or another.
bool IsSpaceSeparator(char32_t code_point);

// True for a mark (general category M: Mn, Mc or Me), such as U+0301 COMBINING ACUTE ACCENT: it
// combines with the character before it, and has none to combine with at the start of a text.
bool IsMark(char32_t code_point);

// The simple upper-case mapping: one character to one character; a character without a mapping
// is returned unchanged.
char32_t SimpleUpper(char32_t code_point);

// The Unicode version the tables were generated from, as ICU writes it ("15.0"). What the program
// reads never depends on the ICU of the machine it was built on, only on this version's tables.
std::string_view TablesUnicodeVersion();

}  // namespace otpad::unicode

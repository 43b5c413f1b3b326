// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "sheet/layout.h"

namespace otpad::sheet {

struct Options {
  int copies = 2;
  std::string title;
  // The two people a pad is between, the first first; both empty for a pad of no direction.
  std::array<std::string, 2> between;
  Paper paper = Paper::kA4;
  Extras extras;
  // The PDF's /CreationDate in the form CreationDate gives; empty: the PDF records no date.
  std::string creation_date;
};

enum class Action { kRun, kHelp, kVersion, kRejected };

// The command line as read: what to do, the options for kRun, and for kRejected the one-line
// reason without the program prefix or a line feed.
struct ParsedOptions {
  Action action = Action::kRun;
  Options options;
  std::string error;
};

// Reads the command line with getopt_long, in the usual GNU form: --copies N or --copies=N,
// unambiguous abbreviations, -- to end the options. The pad comes on standard input, so any
// argument that is not an option is refused. --help and --version win over everything after
// them. There are no one-letter options: a word with one dash is refused whole, with the long
// options it begins (-copies: --copies). A title of blanks only is no title. --between takes
// two values, the argument after it too (--between Alice Bob), each checked as a title is, and
// neither blank; a pad between two is printed in two copies, one for each. --worksheet is
// --forms 1. Resets getopt's state first, so that it can be called more than once; argv is left
// as it is.
ParsedOptions ParseOptions(int argc, char** argv);

// Whether `text` shows as itself on one line: it is UTF-8, and of printable characters and
// blanks only (no control, format or separator character).
bool ShowsAsItself(std::string_view text);

// A value of the user's as a message shows it: in single quotes ('pad.txt'), or, when it does not
// show as itself, in the escaped, double-quoted form of otpad's messages ("pad\n.txt").
std::string Quoted(std::string_view text);

// The creation date for a value of SOURCE_DATE_EPOCH: a whole number of seconds since 1970 UTC,
// in decimal digits only, up to the end of the year 9999, gives "YYYY-MM-DDThh:mm:ssZ", the form
// cairo's PDF metadata takes. Anything else gives nullopt.
std::optional<std::string> CreationDate(std::string_view epoch);

}  // namespace otpad::sheet

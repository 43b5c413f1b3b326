// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pad_definitions/pad_layout.h"

namespace otpad::sheet {

// Pad pages hold lines as otpad prints them, kLineGroups groups a line, and ten lines: one
// message's key. The count does not depend on the paper, so that sheets made from the same pad on
// A4 and on letter have the same pages with the same identifiers.
inline constexpr std::size_t kLinesPerPage = 10;
inline constexpr std::size_t kGroupsPerPage = kLineGroups * kLinesPerPage;

inline constexpr int kMaxCopies = 10;

enum class Paper { kA4, kLetter };

// The page size in PostScript points (1/72 inch).
struct PaperSize {
  double width;
  double height;
};
PaperSize SizeOf(Paper paper);

enum class PageKind { kPad, kAdditionTable, kDice, kEncryptionForm, kDecryptionForm };
inline constexpr std::size_t kPageKinds = 5;

// The pages added after the pad pages of every copy, in this order; `worksheet` adds two, the
// form for encrypting by hand and the form for decrypting.
struct Extras {
  bool table = false;
  bool dice = false;
  bool worksheet = false;
};

// One line of a pad page: its number in the whole pad (the first line is 1), and its groups,
// counted from 0 in the whole pad.
struct PadLine {
  std::size_t number;
  std::size_t first_group;
  std::size_t group_count;
};

// One page of the PDF. `number` counts the pages of its copy from 1 (the pad pages come first);
// `pad_page` counts the pad pages from 0 and, with the groups, is set for pad pages only.
struct Page {
  PageKind kind;
  int copy;
  int number;
  std::size_t pad_page;
  std::size_t first_group;
  std::size_t group_count;
};

// Every page of the PDF, copy after copy; each copy holds the same pages in the same order.
struct Plan {
  int copies;
  int pages_per_copy;
  std::vector<Page> pages;
};

// How many of a pad's `groups` groups its sheet prints. A page's first group is its identifier
// and the groups after it its key, so a page of one group could carry no message: a last group
// that would begin a page alone is left off, and a pad of one group gives 0, nothing to print.
std::size_t PrintedGroups(std::size_t groups);

// The plan for a pad of `groups` groups (at least 1) in `copies` copies (at least 1).
Plan PlanSheet(std::size_t groups, int copies, const Extras& extras);

// The lines of a pad page.
std::vector<PadLine> LinesOf(const Page& page);

// Two pad pages with the same identifier, numbered from 1 as they are printed.
struct SharedIdentifier {
  std::size_t first_page;
  std::size_t second_page;
  std::string identifier;
};

// The first page of the pad `symbols` (its groups, five symbols each) whose identifier an
// earlier page has too, and that page; nullopt when every page has an identifier of its own.
// Such a pad cannot be used as it is: the identifier sent would not say which page was used.
std::optional<SharedIdentifier> FindSharedIdentifier(std::string_view symbols);

}  // namespace otpad::sheet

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

enum class PageKind { kCover, kPad, kAdditionTable, kDice, kEncryptionForm, kDecryptionForm };
inline constexpr std::size_t kPageKinds = 6;

// The most forms of each kind a sheet takes: more than a page's longest message needs.
inline constexpr int kMaxForms = 20;

// The pages added after the pad pages of every copy, in this order; `forms` forms for
// encrypting by hand, then as many for decrypting.
struct Extras {
  bool table = false;
  bool dice = false;
  int forms = 0;
};

// Who encrypts with a pad page: either side, or for a pad between two people, only the first
// (to the second) or only the second (to the first).
enum class Direction { kEither, kFirstToSecond, kSecondToFirst };

// One line of a pad page: its number in the whole pad (the first line is 1), and its groups,
// counted from 0 in the whole pad.
struct PadLine {
  std::size_t number;
  std::size_t first_group;
  std::size_t group_count;
};

// One page of the PDF. `number` counts the pages of its copy from 1 (the cover comes first, then
// the pad pages); `pad_page` counts the pad pages from 0 and, with the groups and the direction,
// is set for pad pages only; `sequence` counts the cover pages, and the forms of each kind, from 0.
struct Page {
  PageKind kind;
  int copy;
  int number;
  std::size_t pad_page = 0;
  std::size_t first_group = 0;
  std::size_t group_count = 0;
  Direction direction = Direction::kEither;
  int sequence = 0;
};

// Every page of the PDF, copy after copy; each copy holds the same pages in the same order.
// `first_way` counts the pad pages for messages from the first person to the second, when the
// pad is between two; they come first.
struct Plan {
  int copies;
  int pages_per_copy;
  int cover_pages = 0;
  std::size_t pad_pages = 0;
  std::size_t first_way = 0;
  int forms = 0;
  std::vector<Page> pages;
};

// How many of a pad's `groups` groups its sheet prints. A page's first group is its identifier
// and the groups after it its key, so a page of one group could carry no message: a last group
// that would begin a page alone is left off, and a pad of one group gives 0, nothing to print.
std::size_t PrintedGroups(std::size_t groups);

// The plan for a pad of `groups` groups (at least 1) in `copies` copies (at least 1), and when
// `between` (a pad between two people, at least two pages), its first half of pad pages, rounded
// up, for messages from the first to the second, the rest for the other way.
Plan PlanSheet(std::size_t groups, int copies, const Extras& extras, bool between = false);

// How large the PDF of the plan is at most, in bytes: its fonts, and so much a page of each kind,
// beyond what a page of random groups, a full index or a form takes. The PDF is gathered in
// memory whole, in a buffer of this size (draw.h).
std::size_t PdfBytes(const Plan& plan);

// What making a sheet takes in memory beside its PDF: the fonts, cairo's and HarfBuzz's work.
inline constexpr std::size_t kWorkingBytes = std::size_t{6} << 20U;

// The fewest groups a pad between two people has: a page each way, the second with a key.
inline constexpr std::size_t kBetweenGroups = kGroupsPerPage + 2;

// The cover's index of the pad pages by their identifiers, which are sent in clear: a block for
// each direction (one for a pad that is not between two), its pages sorted by identifier, set in
// kIndexColumns columns of entries, down each column in turn, under a heading of
// kIndexHeadingRows rows. A cover page holds kIndexRowsFirst rows below the cover's words on the
// first, kIndexRowsNext on the others, whatever the paper, so that A4 and letter have the same
// pages; a block that goes on to the next page is headed there again.
inline constexpr std::size_t kIndexColumns = 5;
inline constexpr std::size_t kIndexHeadingRows = 2;
inline constexpr std::size_t kIndexRowsFirst = 34;
inline constexpr std::size_t kIndexRowsNext = 48;

// A pad page as the index lists it: its identifier and its number in each copy.
struct IndexEntry {
  std::string identifier;
  int page;
};

// Entries [first, first + count) of the block of `direction`, on one cover page: `rows` rows of
// them, after the heading (marked `continued` on a page after the block's first).
struct IndexPart {
  Direction direction;
  std::size_t first;
  std::size_t count;
  std::size_t rows;
  bool continued;
};

// The index: the entries of each direction (kEither, or kFirstToSecond then kSecondToFirst),
// sorted, and the parts each cover page holds.
struct Index {
  std::vector<IndexEntry> either;
  std::vector<IndexEntry> first_to_second;
  std::vector<IndexEntry> second_to_first;
  std::vector<std::vector<IndexPart>> pages;

  const std::vector<IndexEntry>& Entries(Direction direction) const;
};

// The index of the plan's pad pages, whose groups `symbols` holds (five symbols each). It holds
// only the identifiers, never a group of a key.
Index IndexOf(std::string_view symbols, const Plan& plan);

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

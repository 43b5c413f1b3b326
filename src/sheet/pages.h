// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/canvas.h"
#include "sheet/layout.h"
#include "sheet/words.h"

// Each kind of page: its words, set when it is made, and its drawing on the canvas of one page of
// the PDF. The header comes first on every page; the others fill the page below it.
namespace otpad::sheet {

// The two people a pad is between, or none (both empty), as --between names them.
using Names = std::array<std::string, 2>;

// The title, what the page is, the copy (or whose copy, of a pad between two) and the page
// number, above a rule (page_header.cpp).
class PageHeader {
 public:
  PageHeader(const Typesetter& typesetter, const Plan& plan, std::string_view heading,
             const Names& names);
  void Draw(const Canvas& c, const Page& page) const;
  // Whether the title's ink, its marks included, stays on its line: off it, marks stacked on a
  // character would be drawn off the top of the page or over the line below.
  bool TitleStaysOnItsLine() const;

 private:
  SetText title_;
  Ink title_ink_;
  std::array<SetText, kPageKinds> kinds_;
  std::vector<SetText> forms_;    // "Form for encrypting by hand, 1 of 7", then for decrypting
  std::vector<SetText> copies_;   // "copy 1 of 2", or "Alice's copy", for the first copy
  std::vector<SetText> numbers_;  // "page 1 of 6" for the first page
};

// The words that say who encrypts with a pad page of a pad between two, and the pages of each
// direction, numbered as printed: for the cover and the forms.
struct Ways {
  int first_way_from;  // the first page for messages from the first to the second
  int first_way_to;
  int second_way_from;
  int second_way_to;
};
Ways WaysOf(const Plan& plan);

// Pages `from` to `to` in words: `one` and the page when they are one ("page 2"), else `many`,
// the first, " to " and the last ("pages 2 to 7").
std::string SpanText(int from, int to, std::string_view one, std::string_view many);

// What a copy holds and how to use it, and the index of its pad pages by identifier
// (cover_page.cpp). Only the identifiers are printed, which are sent in clear anyway.
class CoverPage {
 public:
  CoverPage(const Typesetter& typesetter, const Plan& plan, const Names& names, Index index);
  void Draw(const Canvas& c, const Page& page) const;

 private:
  Index index_;
  std::vector<SetText> owners_;  // "Alice's copy", then "Bob's copy"
  SetText pad_pages_;
  std::vector<SetText> ways_;
  SetText rules_heading_;
  std::vector<SetText> rules_;
  SetText find_;
  std::array<SetText, 3> headings_;   // of each block, in the order of Direction
  std::array<SetText, 3> continued_;  // the same, on a page after the block's first
  SetText page_label_;                // "page", before each page's number
};

// The identifier, set apart, the page's groups line by line, and the marks of a page used and
// destroyed; for a pad between two, a band at the top that says who encrypts with the page
// (pad_page.cpp).
class PadPage {
 public:
  PadPage(const Typesetter& typesetter, const Names& names);
  void Draw(const Canvas& c, const Page& page, std::string_view symbols) const;
  // Whether the ink of the bands, the names' marks included, stays inside them.
  bool BandsHoldTheirWords() const;

 private:
  SetText identifier_;
  SetText instruction_;
  SetText used_on_;
  SetText destroyed_;
  SetText footer_;
  std::array<SetText, 2> bands_;  // "Alice → Bob: only Alice encrypts with this page", then back
};

// The 36 x 36 addition table (table_page.cpp).
class TablePage {
 public:
  explicit TablePage(const Typesetter& typesetter);
  void Draw(const Canvas& c) const;

 private:
  SetText encrypt_;
  SetText decrypt_;
  SetText key_;
  SetText message_;
  SetText values_;
};

// Making a pad with two dice, and a blank page to write it on (dice_page.cpp).
class DicePage {
 public:
  explicit DicePage(const Typesetter& typesetter);
  void Draw(const Canvas& c) const;

 private:
  SetText throw_;
  SetText grid_;
  SetText black_;
  SetText white_;
};

// A form for encrypting or for decrypting by hand, `form` being kEncryptionForm or
// kDecryptionForm: the `sequence`th of `forms` of its kind, counted from 0, whose first group is
// the message's `first_group`th, counted from 1 (worksheet_page.cpp). The first explains the
// arithmetic and works an example; each ends with a box for where the key goes on, and each after
// the first begins with a box for where it goes on from.
class FormPage {
 public:
  FormPage(const Typesetter& typesetter, PaperSize paper, PageKind form, int sequence,
           std::size_t first_group, const Names& names, const Plan& plan);
  void Draw(const Canvas& c) const;
  // How many groups of the message the form holds.
  std::size_t Groups() const { return groups_.size(); }

 private:
  double InstructionTop() const;
  double ValuesTop() const;
  double BandsTop() const;

  SetText identifier_;
  SetText ways_;
  SetText instruction_;
  SetText key_starts_;
  SetText key_goes_on_;
  SetText key_group_;
  bool first_;
  std::vector<SetText> rows_;
  std::vector<SetText> groups_;  // "group 1" for the message's first group
};

}  // namespace otpad::sheet

// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "sheet/canvas.h"
#include "sheet/layout.h"
#include "sheet/words.h"

// Each kind of page: its words, set when it is made, and its drawing on the canvas of one page of
// the PDF. The header comes first on every page; the others fill the page below it.
namespace otpad::sheet {

// The title, what the page is, the copy and the page number, above a rule (page_header.cpp).
class PageHeader {
 public:
  PageHeader(const Typesetter& typesetter, const Plan& plan, std::string_view heading);
  void Draw(const Canvas& c, const Page& page) const;
  // Whether the title's ink, its marks included, stays on its line: off it, marks stacked on a
  // character would be drawn off the top of the page or over the line below.
  bool TitleStaysOnItsLine() const;

 private:
  SetText title_;
  Ink title_ink_;
  std::array<SetText, kPageKinds> kinds_;
  std::vector<SetText> copies_;   // "copy 1 of 2" for the first copy
  std::vector<SetText> numbers_;  // "page 1 of 6" for the first page
};

// The identifier, set apart, the page's groups line by line, and the marks of a page used and
// destroyed (pad_page.cpp).
class PadPage {
 public:
  explicit PadPage(const Typesetter& typesetter);
  void Draw(const Canvas& c, const Page& page, std::string_view symbols) const;

 private:
  SetText identifier_;
  SetText instruction_;
  SetText used_on_;
  SetText destroyed_;
  SetText footer_;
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
// kDecryptionForm (worksheet_page.cpp).
class FormPage {
 public:
  FormPage(const Typesetter& typesetter, PaperSize paper, PageKind form);
  void Draw(const Canvas& c) const;

 private:
  SetText identifier_;
  SetText instruction_;
  std::vector<SetText> rows_;
  std::vector<SetText> groups_;  // "group 1" for the first group
};

}  // namespace otpad::sheet

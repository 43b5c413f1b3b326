// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "sheet/canvas.h"
#include "sheet/layout.h"

// Each kind of page, drawn on the canvas of one page of the PDF. The header comes first on
// every page; the others fill the page below it.
namespace otpad::sheet {

// The title, what the page is, the copy and the page number, above a rule.
void DrawHeader(const Canvas& c, const Page& page, const Plan& plan, std::string_view heading);

// The identifier, set apart, and the page's groups line by line (pad_page.cpp).
void DrawPadPage(const Canvas& c, const Page& page, std::string_view symbols);

// The 36 x 36 addition table (table_page.cpp).
void DrawAdditionTable(const Canvas& c);

// Making a pad with two dice, and a blank page to write it on (dice_page.cpp).
void DrawDicePage(const Canvas& c);

// The form for encrypting by hand (worksheet_page.cpp).
void DrawWorksheet(const Canvas& c);

}  // namespace otpad::sheet

// SPDX-License-Identifier: MIT
#include "sheet/layout.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>

#include "pad_definitions/pad_layout.h"

namespace otpad::sheet {

// Turns a count of groups into the pages of a sheet and the index on its covers. PlanSheet fixes
// the page order and numbers; PdfBytes estimates from that plan, and IndexOf and LinesOf read
// their positions from its pages. FillIndex runs twice, in PlanSheet to learn how many covers
// there are and in IndexOf to place the entries, and both runs must get the same counts or the
// covers would not match the index. Groups are expected to be cut by PrintedGroups and checked by
// FindSharedIdentifier before planning.
PaperSize SizeOf(Paper paper) {
  // A4 is 210 mm x 297 mm; letter 8.5 in x 11 in.
  constexpr double kPointsPerMm = 72.0 / 25.4;
  if (paper == Paper::kLetter) return {8.5 * 72.0, 11.0 * 72.0};
  return {210.0 * kPointsPerMm, 297.0 * kPointsPerMm};
}

std::size_t PrintedGroups(std::size_t groups) {
  return groups % kGroupsPerPage == 1 ? groups - 1 : groups;
}

namespace {

// How the index's blocks, of so many entries each, fall on the cover pages, in order.
std::vector<std::vector<IndexPart>> FillIndex(
    const std::vector<std::pair<Direction, std::size_t>>& blocks) {
  std::vector<std::vector<IndexPart>> pages(1);
  std::size_t free = kIndexRowsFirst;
  for (const auto& [direction, count] : blocks) {
    std::size_t done = 0;
    // The body runs at least once, so a block without entries still gets its heading, with 0 rows.
    do {
      // A heading with no row of entries under it goes to the next page.
      if (free < kIndexHeadingRows + 1) {
        pages.emplace_back();
        free = kIndexRowsNext;
      }
      const std::size_t left = count - done;
      // Rows are rounded up, so the last may be part full. 170 entries on a fresh first cover: 34
      // - 2 = 32 rows take 160, none stay free, and the next cover takes the last 10 in 2 rows,
      // marked continued.
      const std::size_t rows =
          std::min(free - kIndexHeadingRows, (left + kIndexColumns - 1) / kIndexColumns);
      const std::size_t taken = std::min(left, rows * kIndexColumns);
      pages.back().push_back({direction, done, taken, rows, done > 0});
      free -= kIndexHeadingRows + rows;
      done += taken;
    } while (done < count);
  }
  return pages;
}

std::vector<std::pair<Direction, std::size_t>> Blocks(std::size_t pad_pages, std::size_t first_way,
                                                      bool between) {
  if (!between) return {{Direction::kEither, pad_pages}};
  return {{Direction::kFirstToSecond, first_way},
          {Direction::kSecondToFirst, pad_pages - first_way}};
}

}  // namespace

Plan PlanSheet(std::size_t groups, int copies, const Extras& extras, bool between) {
  const std::size_t pad_pages = (groups + kGroupsPerPage - 1) / kGroupsPerPage;
  // 5 pad pages split into 3 and 2. With one page or more `between` gives at least 1, so IndexOf
  // can read 0 as a pad that is not between two.
  const std::size_t first_way = between ? (pad_pages + 1) / 2 : 0;
  // The covers must be counted before any page is numbered, since they push the pad pages back.
  // The count rests on how many entries there are, not on the identifiers.
  const int covers = static_cast<int>(FillIndex(Blocks(pad_pages, first_way, between)).size());
  std::vector<std::pair<PageKind, int>> added;
  if (extras.table) added.emplace_back(PageKind::kAdditionTable, 0);
  if (extras.dice) added.emplace_back(PageKind::kDice, 0);
  for (const PageKind form : {PageKind::kEncryptionForm, PageKind::kDecryptionForm}) {
    for (int n = 0; n < extras.forms; ++n) added.emplace_back(form, n);
  }

  Plan plan{copies,    static_cast<int>(covers + pad_pages + added.size()),
            covers,    pad_pages,
            first_way, extras.forms,
            {}};
  plan.pages.reserve(static_cast<std::size_t>(plan.pages_per_copy) *
                     static_cast<std::size_t>(copies));
  for (int copy = 1; copy <= copies; ++copy) {
    // Numbering restarts with the copy, so one index serves them all.
    int number = 0;
    for (int cover = 0; cover < covers; ++cover) {
      plan.pages.push_back({PageKind::kCover, copy, ++number, 0, 0, 0, Direction::kEither, cover});
    }
    for (std::size_t page = 0; page < pad_pages; ++page) {
      const std::size_t first = page * kGroupsPerPage;
      const Direction direction = !between           ? Direction::kEither
                                  : page < first_way ? Direction::kFirstToSecond
                                                     : Direction::kSecondToFirst;
      // The last pad page takes only the groups that remain.
      plan.pages.push_back({PageKind::kPad, copy, ++number, page, first,
                            std::min(kGroupsPerPage, groups - first), direction, 0});
    }
    for (const auto& [kind, sequence] : added) {
      plan.pages.push_back({kind, copy, ++number, 0, 0, 0, Direction::kEither, sequence});
    }
  }
  return plan;
}

std::size_t PdfBytes(const Plan& plan) {
  // Measured on DejaVu: a pad page about 2.1 KiB, a cover page with a full index and a form
  // about 5, the addition table and the dice page 13 each in a first copy; the fonts' subsets some
  // 40 KiB.
  std::size_t bytes = std::size_t{128} << 10U;
  for (const Page& page : plan.pages) {
    switch (page.kind) {
      case PageKind::kPad:
        // 2.5 KiB. One cover and ten pad pages come to 128 + 8 + 25 = 161 KiB.
        bytes += std::size_t{5} << 9U;
        break;
      case PageKind::kCover:
      case PageKind::kEncryptionForm:
      case PageKind::kDecryptionForm:
        bytes += std::size_t{8} << 10U;
        break;
      case PageKind::kAdditionTable:
      case PageKind::kDice:
        bytes += std::size_t{16} << 10U;
        break;
    }
  }
  return bytes;
}

const std::vector<IndexEntry>& Index::Entries(Direction direction) const {
  switch (direction) {
    case Direction::kFirstToSecond:
      return first_to_second;
    case Direction::kSecondToFirst:
      return second_to_first;
    case Direction::kEither:
      break;
  }
  return either;
}

Index IndexOf(std::string_view symbols, const Plan& plan) {
  Index index;
  const bool between = plan.first_way > 0;
  for (std::size_t n = 0; n < plan.pad_pages; ++n) {
    // The pad pages of the first copy, right after its covers.
    const Page& page = plan.pages.at(static_cast<std::size_t>(plan.cover_pages) + n);
    IndexEntry entry{std::string(symbols.substr(page.first_group * kGroupSymbols, kGroupSymbols)),
                     page.number};
    switch (page.direction) {
      case Direction::kFirstToSecond:
        index.first_to_second.push_back(std::move(entry));
        break;
      case Direction::kSecondToFirst:
        index.second_to_first.push_back(std::move(entry));
        break;
      case Direction::kEither:
        index.either.push_back(std::move(entry));
        break;
    }
  }
  // An IndexPart's `first` and `count` are positions in these sorted lists, not pad page numbers.
  for (auto* entries : {&index.either, &index.first_to_second, &index.second_to_first}) {
    std::sort(entries->begin(), entries->end(),
              [](const IndexEntry& a, const IndexEntry& b) { return a.identifier < b.identifier; });
  }
  index.pages = FillIndex(Blocks(plan.pad_pages, plan.first_way, between));
  return index;
}

std::vector<PadLine> LinesOf(const Page& page) {
  std::vector<PadLine> lines;
  for (std::size_t done = 0; done < page.group_count; done += kLineGroups) {
    const std::size_t first = page.first_group + done;
    lines.push_back({first / kLineGroups + 1, first,
                     std::min<std::size_t>(kLineGroups, page.group_count - done)});
  }
  return lines;
}

std::optional<SharedIdentifier> FindSharedIdentifier(std::string_view symbols) {
  constexpr std::size_t kPageSymbols = kGroupsPerPage * kGroupSymbols;
  // The keys are views into `symbols`, which must outlive the map.
  std::unordered_map<std::string_view, std::size_t> pages;
  for (std::size_t start = 0, page = 1; start < symbols.size(); start += kPageSymbols, ++page) {
    const std::string_view identifier = symbols.substr(start, kGroupSymbols);
    // try_emplace leaves an entry already there as it is, so `earlier` points to the page that had
    // the identifier first.
    if (const auto [earlier, added] = pages.try_emplace(identifier, page); !added) {
      return SharedIdentifier{earlier->second, page, std::string(identifier)};
    }
  }
  return std::nullopt;
}

}  // namespace otpad::sheet

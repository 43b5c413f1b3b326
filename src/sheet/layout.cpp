// SPDX-License-Identifier: MIT
#include "sheet/layout.h"

#include <algorithm>
#include <unordered_map>

#include "pad_definitions/pad_layout.h"

namespace otpad::sheet {

PaperSize SizeOf(Paper paper) {
  // A4 is 210 mm x 297 mm; letter 8.5 in x 11 in.
  constexpr double kPointsPerMm = 72.0 / 25.4;
  if (paper == Paper::kLetter) return {8.5 * 72.0, 11.0 * 72.0};
  return {210.0 * kPointsPerMm, 297.0 * kPointsPerMm};
}

std::size_t PrintedGroups(std::size_t groups) {
  return groups % kGroupsPerPage == 1 ? groups - 1 : groups;
}

Plan PlanSheet(std::size_t groups, int copies, const Extras& extras) {
  const std::size_t pad_pages = (groups + kGroupsPerPage - 1) / kGroupsPerPage;
  std::vector<PageKind> added;
  if (extras.table) added.push_back(PageKind::kAdditionTable);
  if (extras.dice) added.push_back(PageKind::kDice);
  if (extras.worksheet) {
    added.push_back(PageKind::kEncryptionForm);
    added.push_back(PageKind::kDecryptionForm);
  }

  Plan plan{copies, static_cast<int>(pad_pages + added.size()), {}};
  plan.pages.reserve(static_cast<std::size_t>(plan.pages_per_copy) *
                     static_cast<std::size_t>(copies));
  for (int copy = 1; copy <= copies; ++copy) {
    int number = 0;
    for (std::size_t page = 0; page < pad_pages; ++page) {
      const std::size_t first = page * kGroupsPerPage;
      plan.pages.push_back(
          {PageKind::kPad, copy, ++number, page, first, std::min(kGroupsPerPage, groups - first)});
    }
    for (const PageKind kind : added) plan.pages.push_back({kind, copy, ++number, 0, 0, 0});
  }
  return plan;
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
  std::unordered_map<std::string_view, std::size_t> pages;
  for (std::size_t start = 0, page = 1; start < symbols.size(); start += kPageSymbols, ++page) {
    const std::string_view identifier = symbols.substr(start, kGroupSymbols);
    if (const auto [earlier, added] = pages.try_emplace(identifier, page); !added) {
      return SharedIdentifier{earlier->second, page, std::string(identifier)};
    }
  }
  return std::nullopt;
}

}  // namespace otpad::sheet

// SPDX-License-Identifier: MIT
// pad_stats: the symbol-level tests of pad text on standard input, one chi-square statistic a
// line. Status 0 when none is flagged, 1 when one is, 2 when nothing could be tested (the input is
// not pad text, too little of it, or unreadable; memory ran out), 3 when standard output could
// not be written.

#include "pad_stats.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "format.h"
#include "pad_text.h"
#include "platform/output.h"
#include "tool_main.h"

namespace {

using otpad::tools::Format;

// The figures in this text are typed by hand, not built from the constants. 233,280 is
// kLeastChunks (5 * 36^3), 1,166,400 is five symbols for each of those, 302,330,880 is 5 * 36^5,
// and 1e-6 is kFlagBelow. A change to kMinExpected or kFlagBelow must be repeated here.
constexpr std::string_view kHelp =
    "Usage: pad_stats < PAD\n"
    "\n"
    "Reads pad text as otpad prints it and tests it symbol by symbol against uniform,\n"
    "independent symbols, with Pearson's chi-square: the 36 symbols, the share of the values\n"
    "32-35 (the digits 6-9, which the bit stream of pad2bits cannot show), each position in a\n"
    "chunk and each chunk position in a line, ordered pairs within a chunk and across each\n"
    "separator, the first and the last three symbols of a chunk (36^3 cells) and the whole\n"
    "chunk (36^5 cells). A statistic is computed once each of its cells expects 5 counts (for\n"
    "the whole chunk, 302,330,880 chunks) and flagged when its p-value times the number of\n"
    "statistics computed is below 1e-6. Every statistic but the whole chunk must be computed,\n"
    "so the input must hold 233,280 chunks (1,166,400 symbols) at the least, in whole lines;\n"
    "less is refused.\n"
    "Status 0: none flagged; 1: one was; 2: nothing was tested, as the input is not pad text,\n"
    "too little to test or unreadable, or memory ran out; 3: standard output could not be\n"
    "written, so the findings are lost.\n";

constexpr std::string_view kName = "pad_stats";

// Leaves std::bad_alloc to PadTextMain, which turns it into status 2. The likeliest source is
// CountGroups, which allocates the table of all chunk values at the 2,097,152nd chunk.
int Run() {
  using namespace otpad;
  tools::SymbolCounts counts;
  // One SymbolCounts serves every piece, and it remembers the last symbol and place of the
  // previous group, so a pair that straddles two pieces is still counted. The spans are good only
  // during the call, as ReadPadText erases those groups afterwards.
  const auto failure = tools::ReadPadText(STDIN_FILENO, [&](std::span<const std::uint8_t> values,
                                                            std::span<const std::uint8_t> groups) {
    tools::CountGroups(counts, values, groups);
    return true;
  });
  // A fault late in the input discards all that was counted before it: no verdict is given on a
  // part.
  if (failure) return tools::PadTextUnread(kName, *failure);
  // Nothing read is nothing passed, and too little is no pass either.
  if (counts.chunks == 0) {
    WriteAll(STDERR_FILENO, {kName, ": the input holds no group: there is nothing to test\n"});
    return tools::kNotTested;
  }
  // Must outlive too_little, whose pointer refers to an element of this vector.
  const auto statistics = tools::Statistics(counts);
  if (const auto too_little = tools::TooLittleToTest(counts.chunks, statistics)) {
    const tools::Statistic* const s = too_little->statistic;
    const std::string why =
        s == nullptr
            ? Format("the input holds %llu of the %llu chunks (%llu symbols) the statistics need",
                     static_cast<unsigned long long>(too_little->chunks),
                     static_cast<unsigned long long>(tools::kLeastChunks),
                     static_cast<unsigned long long>(tools::kLeastChunks * kGroupSymbols))
            : Format("%s has %.0f of the %.0f counts it needs", s->name.c_str(), s->counts,
                     s->needed);
    WriteAll(STDERR_FILENO, {kName, ": too little to test: ", why, "\n"});
    return tools::kNotTested;
  }
  // The multiplier for every p-value. Without the whole chunk it is 33, so a statistic is flagged
  // when its p is below about 3.0e-8 (1e-6 / 33).
  const int computed = tools::Computed(statistics);
  std::string out =
      Format("%llu symbols, %llu chunks\n", static_cast<unsigned long long>(counts.chunks * 5),
             static_cast<unsigned long long>(counts.chunks));
  out += Format("%-44s %9s %14s  %s\n", "statistic", "degrees", "chi-square", "p");
  double smallest = 1;
  int flagged = 0;
  for (const tools::Statistic& s : statistics) {
    // Only the whole chunk can get here, since TooLittleToTest has turned away a NaN in any other.
    // Skipping it also keeps NaN out of the minimum.
    if (std::isnan(s.p)) {
      out += Format("%-44s %9.0f %14s  not computed: needs %.0f counts\n", s.name.c_str(),
                    s.degrees, "-", s.needed);
      continue;
    }
    const bool flag = tools::Flagged(s, computed);
    flagged += flag ? 1 : 0;
    smallest = std::min(smallest, s.p);
    out += Format("%-44s %9.0f %14.1f  %.3g%s\n", s.name.c_str(), s.degrees, s.chi_square, s.p,
                  flag ? "  FLAGGED" : "");
  }
  out +=
      Format("%d statistics computed: %s (smallest p %.3g; flagged when p x %d < %g)\n", computed,
             flagged == 0 ? "none flagged" : "FLAGGED", smallest, computed, tools::kFlagBelow);
  // Comes before the verdict's status, so a failed write gives 3 even when a statistic was
  // flagged.
  if (const int write_error = WriteAll(STDOUT_FILENO, {out}); write_error != 0) {
    return tools::OutputLost(kName, write_error);
  }
  return flagged == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) { return otpad::tools::PadTextMain(argc, argv, kName, kHelp, Run); }

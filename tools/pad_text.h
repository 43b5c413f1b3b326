// SPDX-License-Identifier: MIT
#pragma once

// Pad text for the tools that test pads, read by the pad reader's exact rule: only what otpad
// prints is accepted, so that a file of something else cannot pass for a pad and be "found
// random".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pad_definitions/pad_reader.h"
#include "platform/input.h"
#include "platform/output.h"

namespace otpad::tools {

inline constexpr PadReading kPadText{.rule = PadRule::kExact};

// A read of the input that failed: the errno of the call.
struct ReadFailed {
  int error;
};

// Why pad text could not be read to its end: a fault in the text, or a read that failed.
using PadTextFailure = std::variant<PadFault, ReadFailed>;

// Reads pad text from `fd` to its end, a piece at a time, and calls on_piece(values, places), two
// spans of std::uint8_t (see PadGroups), with whole groups only: the groups of a piece, those whose
// separator it holds, once it is known to hold no fault. A fault found in the next piece may lie
// in it still, since a group is refused where it began; so a piece's groups go out once the next
// piece has been read without fault (or the input has ended well), and a group that runs on past
// the next piece holds them back until it ends. A group whose last symbol ends a piece belongs to
// the next, which holds its separator. The pieces handed out never include the one with a fault,
// nor an input that ends badly. on_piece returns false to stop the reading early. Returns the
// first fault of the input read, or the failure of a read; memory that runs out throws
// std::bad_alloc.
template <typename OnPiece>
std::optional<PadTextFailure> ReadPadText(int fd, OnPiece on_piece) {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::vector<char> buffer(kPiece);
  PadGroups groups;
  groups.values.reserve(2 * kPiece + kGroupSymbols);
  groups.places.reserve(2 * kPiece / kGroupBytes + 2);
  // The groups at the front of `groups` that were read before the last piece.
  std::size_t ready_groups = 0;
  PadReader reader(kPadText);
  const auto hand_out = [&](std::size_t count) {
    const bool go_on =
        on_piece(std::span<const std::uint8_t>(groups.values.data(), count * kGroupSymbols),
                 std::span<const std::uint8_t>(groups.places.data(), count));
    groups.values.erase(groups.values.begin(),
                        groups.values.begin() + static_cast<std::ptrdiff_t>(count * kGroupSymbols));
    groups.places.erase(groups.places.begin(),
                        groups.places.begin() + static_cast<std::ptrdiff_t>(count));
    return go_on;
  };
  for (;;) {
    // A whole piece, however little each read of a pipe brings.
    const ReadOutcome got = ReadFull(fd, buffer);
    if (got.error != 0) return ReadFailed{got.error};
    if (got.bytes == 0) {
      if (auto fault = reader.Finish()) return *fault;
      hand_out(groups.places.size());
      return std::nullopt;
    }
    if (!reader.Feed(std::string_view(buffer.data(), got.bytes), groups)) {
      // The character at the fault may go on in the next piece, where the reader names it from.
      if (reader.WantsMore()) {
        const ReadOutcome more = ReadFull(fd, buffer);
        reader.Feed(std::string_view(buffer.data(), more.bytes), groups);
      }
      return *reader.Finish();
    }
    // A group still open has been appended once it had five symbols, but its separator is yet to
    // come: it goes out with the next piece. One that began in an earlier piece holds that
    // piece's groups, which are the ones ready, back.
    const std::uint64_t open = reader.open_group_length();
    if (open > got.bytes) continue;
    if (ready_groups > 0 && !hand_out(ready_groups)) return std::nullopt;
    ready_groups = groups.places.size() - (open >= kGroupSymbols ? 1 : 0);
  }
}

}  // namespace otpad::tools

// SPDX-License-Identifier: MIT
#include "otp_generate/otp_gen.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "pad_definitions/pad_layout.h"
#include "platform/memory.h"

namespace otpad {

PadText GeneratePadWithLoop(std::int64_t chunks, const RandomFill& fill, ChunkLoop loop) {
  if (!ChunkLoopRuns(loop)) throw std::invalid_argument("this machine does not run that loop");
  if (chunks <= 0) return {};
  // Counts the command line can never reach (it is bounded by memory), but a caller could.
  if (static_cast<std::uint64_t>(chunks) > std::string().max_size() / kGroupBytes) {
    throw std::length_error("pad text longer than a string can hold");
  }
  const std::size_t size = static_cast<std::size_t>(chunks) * kGroupBytes;
  PadText pad = PadText::Allocate(size);
  // The text is written once, front to back; each page is first touched as it is written.
  WriteChunks(pad.data(), static_cast<std::size_t>(chunks), fill, loop);
  return pad;
}

PadText GeneratePad(std::int64_t chunks) {
  // A small pad, the default one among them, takes less time in the scalar loop than asking the
  // processor for the vector one would.
  constexpr std::int64_t kVectorLoopFrom = 4096;
  const ChunkLoop loop = chunks < kVectorLoopFrom ? ChunkLoop::kScalar : FastestChunkLoop();
  return GeneratePadWithLoop(chunks, SecureRandomBytes, loop);
}

std::string GenerateOTPFrom(std::int64_t chunks, const RandomFill& fill) {
  return std::string(GeneratePadWithLoop(chunks, fill, FastestChunkLoop()).text());
}

std::string GenerateOTP(std::int64_t chunks) { return std::string(GeneratePad(chunks).text()); }

namespace {

// Half of `memory` in pad text.
PadLimit HalfInPadText(MemoryLimit memory) {
  // The symbol count, 5 * chunks, must stay a signed 64-bit number too; memory is far smaller.
  const std::uint64_t symbol_bound =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / kGroupSymbols;
  return PadLimit{
      .chunks = static_cast<std::int64_t>(std::min(memory.bytes / 2 / kGroupBytes, symbol_bound)),
      .bound = memory.bound,
  };
}

}  // namespace

PadLimit MaxPadChunks() { return HalfInPadText(UsableMemory()); }

std::optional<PadLimit> PadLimitFor(std::int64_t chunks) {
  if (chunks > kEveryFigureAbove) return MaxPadChunks();
  const std::optional<MemoryLimit> room =
      SetLimitsRoom(chunks > kCgroupLimitAbove ? MemoryFigures::kLimits : MemoryFigures::kRlimits);
  if (!room) return std::nullopt;
  return HalfInPadText(*room);
}

}  // namespace otpad

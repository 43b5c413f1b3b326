// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/memory.h"
#include "platform/secure_random.h"

namespace otpad {

// A fresh pad of `chunks` groups of five symbols, each symbol uniform and independent, drawn from
// the kernel's secure random source. Groups are followed by a space, every tenth by a newline
// instead, so the text is exactly 6 * chunks bytes. chunks <= 0 gives "" and touches no random
// source. A failing random source ends the process (see secure_random.h); nothing is returned.
// chunks must not exceed MaxPadChunks(); a pad that cannot be allocated throws std::bad_alloc,
// and one whose size does not fit in memory's address range std::length_error.
std::string GenerateOTP(std::int64_t chunks);

// The largest chunk count this process is asked to hold, and what sets it.
struct PadLimit {
  std::int64_t chunks;
  MemoryBound bound;
};
// Half of UsableMemory() in pad text.
PadLimit MaxPadChunks();

// GenerateOTP with its random bytes taken from `fill`: GenerateOTP is this with the kernel's
// source, and tests and benchmarks feed it chosen words.
std::string GenerateOTPFrom(std::int64_t chunks, const RandomFill& fill);

// The two ways of turning random words into chunks. Both take the same words in the same order,
// reject the same ones and give the same text; kAvx2 does eight words at a time.
enum class ChunkLoop { kScalar, kAvx2 };

// The text of a pad in memory of its own, which nothing but the kernel zeroes before the text is
// written. A pad of kOwnMappingFrom bytes or more has a mapping of its own, in whole 2 MiB pages
// on a 2 MiB boundary, advised onto huge pages, so that none of it misses them. Move-only.
class PadText {
 public:
  static constexpr std::size_t kOwnMappingFrom = std::size_t{256} << 10;

  PadText() = default;
  PadText(PadText&& other) noexcept;
  PadText& operator=(PadText&& other) noexcept;
  PadText(const PadText&) = delete;
  PadText& operator=(const PadText&) = delete;
  ~PadText();

  std::string_view text() const { return {data_, size_}; }

 private:
  friend PadText GeneratePadWithLoop(std::int64_t chunks, const RandomFill& fill, ChunkLoop loop);
  // Memory for `size` bytes; std::bad_alloc when there is none.
  static PadText Allocate(std::size_t size);
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // the length of its own mapping, or 0 when it came from new[]
};

// GenerateOTP's pad without a copy into a string: what the program prints.
PadText GeneratePad(std::int64_t chunks);

// Whether this machine runs `loop`, and the fastest loop it runs (what GenerateOTP uses).
bool ChunkLoopRuns(ChunkLoop loop);
ChunkLoop FastestChunkLoop();

// GeneratePad with its random bytes from `fill`, through the chunk loop `loop`, which must be one
// this machine runs (std::invalid_argument if not): tests hold the two loops to each other.
PadText GeneratePadWithLoop(std::int64_t chunks, const RandomFill& fill, ChunkLoop loop);

}  // namespace otpad

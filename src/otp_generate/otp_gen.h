// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "otp_generate/chunk_loops.h"
#include "otp_generate/pad_memory.h"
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

// The limit that a pad of `chunks` chunks is held to, or nothing where it is held to none:
//  - above kEveryFigureAbove chunks, MaxPadChunks(): every figure, the machine's memory too;
//  - above kCgroupLimitAbove, half of the room that the limits set on this process leave, its
//    cgroup's and its rlimits' (SetLimitsRoom), in pad text;
//  - at or below it, the same of its rlimits alone, which costs nothing where none is set.
// Reading the cgroup's files takes 0.06 ms on a cgroup v1 host (0.03 of it mountinfo), an eighth
// of the default run; a pad of no more than kCgroupLimitAbove chunks (384 KiB of text and 64 KiB
// of random words) needs less memory than the program's own start has taken (about 860 KiB
// resident).
inline constexpr std::int64_t kEveryFigureAbove = 1'000'000;  // 6 MB of text
inline constexpr std::int64_t kCgroupLimitAbove = 65'536;
std::optional<PadLimit> PadLimitFor(std::int64_t chunks);

// GenerateOTP with its random bytes taken from `fill`: GenerateOTP is this with the kernel's
// source, and tests and benchmarks feed it chosen words.
std::string GenerateOTPFrom(std::int64_t chunks, const RandomFill& fill);

// GenerateOTP's pad without a copy into a string: what the program prints.
PadText GeneratePad(std::int64_t chunks);

// GeneratePad with its random bytes from `fill`, through the chunk loop `loop`, which must be one
// this machine runs (std::invalid_argument if not): tests hold the two loops to each other.
PadText GeneratePadWithLoop(std::int64_t chunks, const RandomFill& fill, ChunkLoop loop);

}  // namespace otpad

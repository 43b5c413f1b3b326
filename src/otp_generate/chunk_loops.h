// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

#include "platform/secure_random.h"

namespace otpad {

// The ways of turning random words into chunks. All take the same words in the same order, reject
// the same ones and give the same text; kAvx2 does eight words at a time, kAvx512 (AVX-512 F, BW
// and VBMI) sixteen.
enum class ChunkLoop { kScalar, kAvx2, kAvx512 };

// Whether this machine runs `loop`, and the fastest loop it runs (what GenerateOTP uses).
bool ChunkLoopRuns(ChunkLoop loop);
ChunkLoop FastestChunkLoop();

// Writes the pad text of `chunks` chunks, kGroupBytes * chunks bytes, at `out`, through `loop`,
// which must be one this machine runs: a chunk from each random word of `fill` that is not
// rejected. The words are asked for in blocks of at most 64 KiB, no more than the chunks still to
// write need.
void WriteChunks(char* out, std::size_t chunks, const RandomFill& fill, ChunkLoop loop);

}  // namespace otpad

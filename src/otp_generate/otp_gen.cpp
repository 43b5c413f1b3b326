#include "otp_generate/otp_gen.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "pad_definitions/pad_definitions.h"
#include "platform/memory.h"

namespace otpad {
namespace {

constexpr int kSymbolsPerChunk = 5;
constexpr int kBytesPerChunk = kSymbolsPerChunk + 1;
constexpr int kChunksPerLine = 10;
constexpr std::uint64_t kChunkValues = 36 * 36 * 36 * 36 * 36;
// Random bytes are asked of the source in blocks of this size at most.
constexpr std::size_t kBlockBytes = 64 * 1024;

// One random 32-bit word makes one whole chunk. Read as the fraction w / 2^32, its first five
// base-36 digits form the chunk value v = floor(w * 36^5 / 2^32), which maps the 2^32 words onto
// the 36^5 values so that every value has floor(2^32 / 36^5) = 71 or 72 words. The words whose
// product w * 36^5 has a low half below 2^32 mod 36^5 are exactly one word of each value that has
// 72; they are rejected and replaced by the next word. So every value has exactly 71 words, and
// uniform values make independent, uniform digits: every symbol is exactly 1/36.
//
// The digits come out by multiplying the fraction by 36^2, 36^2 and 36 in turn: each product's
// upper half is the next digits, its lower half the rest of the fraction, exactly. The last
// lower half is the low half of w * 36^5, so the same products decide the rejection.
constexpr auto kRejectBelow = static_cast<std::uint32_t>((std::uint64_t{1} << 32) % kChunkValues);

// The bytes of a chunk are put together in one 64-bit number, the first byte lowest, and stored
// from it as a 32-bit and a 16-bit number. On a big-endian machine those two are byte-swapped
// before the stores, which s390x, say, does in its byte-reversing store instructions.
static_assert(std::endian::native == std::endian::little ||
              std::endian::native == std::endian::big);

// Every symbol, and the two symbols of every value below 36^2, as they lie in memory.
constexpr auto kSymbols = [] {
  std::array<std::uint64_t, 36> symbols{};
  for (std::size_t v = 0; v < symbols.size(); ++v) {
    symbols[v] = static_cast<unsigned char>(NumToCharMap[v]);
  }
  return symbols;
}();
constexpr auto kSymbolPairs = [] {
  std::array<std::uint64_t, 36 * 36> pairs{};
  for (std::size_t v = 0; v < pairs.size(); ++v) {
    pairs[v] = kSymbols[v / 36] | kSymbols[v % 36] << 8;
  }
  return pairs;
}();

// Writes pad text from random words: the chunks of the accepted ones, each with its separator.
class ChunkWriter {
 public:
  ChunkWriter(const RandomFill& fill, std::int64_t chunks) : fill_(fill), chunks_left_(chunks) {}

  // Fills [out, out + 6 * chunks), which must start on a line, with `chunks` chunks.
  void Write(char* out, std::size_t chunks) {
    // Locals, so that the loop keeps them in registers: the text's bytes may alias anything.
    std::size_t position = position_;
    std::size_t size = size_;
    int in_line = 0;
    for (std::size_t written = 0; written < chunks;) {
      if (position == size) {
        // Exactly what the remaining chunks need; the rare rejected word asks for more.
        const auto chunks_left = static_cast<std::uint64_t>(chunks_left_) - written;
        size = static_cast<std::size_t>(
            std::min<std::uint64_t>(chunks_left * sizeof(std::uint32_t), kBlockBytes));
        fill_(std::span(block_.data(), size));
        position = 0;
      }
      std::uint32_t word;
      std::memcpy(&word, block_.data() + position, sizeof word);
      position += sizeof word;

      constexpr std::uint64_t kLow = 0xFFFFFFFF;
      const std::uint64_t first = word * std::uint64_t{36 * 36};
      const std::uint64_t second = (first & kLow) * (36 * 36);
      const std::uint64_t last = (second & kLow) * 36;
      if ((last & kLow) < kRejectBelow) continue;

      const bool line_ends = ++in_line == kChunksPerLine;
      if (line_ends) in_line = 0;
      const std::uint64_t separator = static_cast<unsigned char>(line_ends ? '\n' : ' ');
      const std::uint64_t bytes = kSymbolPairs[first >> 32] | kSymbolPairs[second >> 32] << 16 |
                                  kSymbols[last >> 32] << 32 | separator << 40;
      // Two stores straight from the register; a six-byte copy would go through memory.
      auto front = static_cast<std::uint32_t>(bytes);
      auto back = static_cast<std::uint16_t>(bytes >> 32);
      if constexpr (std::endian::native == std::endian::big) {
        front = __builtin_bswap32(front);
        back = __builtin_bswap16(back);
      }
      std::memcpy(out, &front, 4);
      std::memcpy(out + 4, &back, 2);
      out += kBytesPerChunk;
      ++written;
    }
    chunks_left_ -= static_cast<std::int64_t>(chunks);
    position_ = position;
    size_ = size;
  }

 private:
  const RandomFill& fill_;
  std::int64_t chunks_left_;
  std::array<std::uint8_t, kBlockBytes> block_;
  std::size_t size_ = 0;
  std::size_t position_ = 0;
};

// Asks the kernel to back the whole 2 MiB pages inside [data, data + size) with huge pages, so a
// large pad costs a few dozen page faults rather than one per 4 KiB. Only advice: if the kernel
// will not, the pad is built the same way.
void AdviseHugePages(const char* data, std::size_t size) {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHugePage - 1);
  if (begin < end) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

std::string GenerateOTPFrom(std::int64_t chunks, const RandomFill& fill) {
  if (chunks <= 0) return {};
  // Counts the command line can never reach (it is bounded by memory), but a caller could.
  if (static_cast<std::uint64_t>(chunks) > std::string().max_size() / kBytesPerChunk) {
    throw std::length_error("pad text longer than a string can hold");
  }
  const std::size_t size = static_cast<std::size_t>(chunks) * kBytesPerChunk;
  std::string otpstring;
  otpstring.reserve(size);
  AdviseHugePages(otpstring.data(), size);

  ChunkWriter writer(fill, chunks);
  // The text grows a few hundred lines at a time within its reserved memory, so that each piece
  // is zeroed by the resize just before it is written, while it is in the cache.
  constexpr std::size_t kPieceChunks = 256 * kChunksPerLine;
  while (otpstring.size() < size) {
    const std::size_t start = otpstring.size();
    const std::size_t piece_chunks = std::min(kPieceChunks, (size - start) / kBytesPerChunk);
    otpstring.resize(start + piece_chunks * kBytesPerChunk);
    writer.Write(otpstring.data() + start, piece_chunks);
  }
  return otpstring;
}

std::string GenerateOTP(std::int64_t chunks) { return GenerateOTPFrom(chunks, SecureRandomBytes); }

PadLimit MaxPadChunks() {
  const MemoryLimit memory = UsableMemory();
  // The symbol count, 5 * chunks, must stay a signed 64-bit number too; memory is far smaller.
  const std::uint64_t symbol_bound =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / kSymbolsPerChunk;
  return PadLimit{
      .chunks =
          static_cast<std::int64_t>(std::min(memory.bytes / 2 / kBytesPerChunk, symbol_bound)),
      .bound = memory.bound,
  };
}

}  // namespace otpad

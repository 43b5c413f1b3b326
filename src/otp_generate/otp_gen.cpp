#include "otp_generate/otp_gen.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "pad_definitions/pad_definitions.h"

namespace otpad {
namespace {

// One random 32-bit word makes one whole chunk: a value below 36^5 whose five base-36 digits are
// the chunk's symbols. The multiply-and-reject step maps the 2^32 words onto the 36^5 values so
// that every value has exactly floor(2^32 / 36^5) = 71 words; the few words that would give some
// values a 72nd (low half of the product below 2^32 mod 36^5) are rejected and replaced by the
// next word. Uniform values make independent, uniform digits, so every symbol is exactly 1/36.
constexpr std::uint32_t kChunkValues = 36 * 36 * 36 * 36 * 36;
constexpr std::uint32_t kRejectBelow =
    static_cast<std::uint32_t>((std::uint64_t{1} << 32) % kChunkValues);

constexpr int kSymbolsPerChunk = 5;
constexpr int kBytesPerChunk = kSymbolsPerChunk + 1;
constexpr std::int64_t kChunksPerLine = 10;
constexpr std::size_t kWordBytes = sizeof(std::uint32_t);
// Random bytes are asked of the kernel in blocks of this size at most.
constexpr std::size_t kBlockBytes = 64 * 1024;

// The two symbols of every value below 36^2, so a chunk is three lookups instead of five.
constexpr auto kSymbolPairs = [] {
  std::array<std::array<char, 2>, 36 * 36> pairs{};
  for (std::size_t v = 0; v < pairs.size(); ++v) {
    pairs[v] = {NumToCharMap[v / 36], NumToCharMap[v % 36]};
  }
  return pairs;
}();

void WriteChunk(char* out, std::uint32_t value) {
  const std::uint32_t high = value / (36 * 36 * 36 * 36);
  const std::uint32_t rest = value % (36 * 36 * 36 * 36);
  out[0] = NumToCharMap[high];
  std::memcpy(out + 1, kSymbolPairs[rest / (36 * 36)].data(), 2);
  std::memcpy(out + 3, kSymbolPairs[rest % (36 * 36)].data(), 2);
}

}  // namespace

std::string testOnlyGenerateOTP(std::int64_t chunks, const RandomFill& fill) {
  if (chunks <= 0) return {};
  std::string otpstring(static_cast<std::size_t>(chunks) * kBytesPerChunk, '\0');

  std::array<std::uint8_t, kBlockBytes> block;
  std::size_t block_size = 0;
  std::size_t block_pos = 0;
  std::int64_t count = 0;  // chunks written so far
  while (count < chunks) {
    if (block_pos == block_size) {
      // Ask for exactly what the remaining chunks need; the rare rejected word asks for more.
      const auto needed = static_cast<std::uint64_t>(chunks - count) * kWordBytes;
      block_size = static_cast<std::size_t>(std::min<std::uint64_t>(needed, kBlockBytes));
      fill(std::span(block.data(), block_size));
      block_pos = 0;
    }
    std::uint32_t word;
    std::memcpy(&word, block.data() + block_pos, kWordBytes);
    block_pos += kWordBytes;

    const std::uint64_t product = std::uint64_t{word} * kChunkValues;
    if (static_cast<std::uint32_t>(product) < kRejectBelow) continue;
    char* out = otpstring.data() + count * kBytesPerChunk;
    WriteChunk(out, static_cast<std::uint32_t>(product >> 32));
    ++count;
    out[kSymbolsPerChunk] = count % kChunksPerLine == 0 ? '\n' : ' ';
  }
  return otpstring;
}

std::string GenerateOTP(std::int64_t chunks) {
  return testOnlyGenerateOTP(chunks, SecureRandomBytes);
}

std::int64_t MaxPadChunks() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return (std::int64_t{1} << 30) / kBytesPerChunk;
  const auto half_memory =
      static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size) / 2;
  // The symbol count, 5 * chunks, must stay a signed 64-bit number too; memory is far smaller.
  const std::uint64_t symbol_bound =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / kSymbolsPerChunk;
  return static_cast<std::int64_t>(std::min(half_memory / kBytesPerChunk, symbol_bound));
}

}  // namespace otpad

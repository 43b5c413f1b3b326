// SPDX-License-Identifier: MIT
#include "otp_generate/chunk_loops.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include "pad_definitions/pad_layout.h"

namespace otpad {
namespace {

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

// Writes the chunk of `word` at `out` and moves on, or returns false for a rejected word.
// `in_line` counts the chunks already in the current line.
inline bool PutChunk(std::uint32_t word, char*& out, int& in_line) {
  constexpr std::uint64_t kLow = 0xFFFFFFFF;
  const std::uint64_t first = word * std::uint64_t{36 * 36};
  const std::uint64_t second = (first & kLow) * (36 * 36);
  const std::uint64_t last = (second & kLow) * 36;
  if ((last & kLow) < kRejectBelow) return false;

  const bool line_ends = ++in_line == kLineGroups;
  if (line_ends) in_line = 0;
  const std::uint64_t separator =
      static_cast<unsigned char>(line_ends ? kLineSeparator : kGroupSeparator);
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
  out += kGroupBytes;
  return true;
}

// PutChunk for each word of [words, words + bytes); returns how many were accepted.
inline std::size_t PutWordByWord(const std::uint8_t* words, std::size_t bytes, char*& out,
                                 int& in_line) {
  std::size_t accepted = 0;
  for (std::size_t i = 0; i < bytes; i += sizeof(std::uint32_t)) {
    std::uint32_t word;
    std::memcpy(&word, words + i, sizeof word);
    if (PutChunk(word, out, in_line)) ++accepted;
  }
  return accepted;
}

#if defined(__x86_64__)
// The symbols are computed, not looked up, in the vector loop: A-Z, then 0-9.
static_assert([] {
  for (int v = 0; v < 36; ++v) {
    if (NumToCharMap[v] != (v < 26 ? 'A' + v : '0' + v - 26)) return false;
  }
  return true;
}());

// The bytes that ToSymbols turns into a space and a newline.
constexpr int kSpaceValue = kGroupSeparator - 'A';
constexpr int kNewlineValue = kLineSeparator - 'A';

// For each count of chunks already in the line, the separators' stand-ins of the next `kLanes`
// chunks, each in the second byte of its 32-bit lane: a newline for the chunk that ends the line.
template <int kLanes>
struct alignas(4 * kLanes) SeparatorLanes {
  std::array<std::uint32_t, kLanes> lanes;
};
template <int kLanes>
constexpr std::array<SeparatorLanes<kLanes>, kLineGroups> SeparatorTable() {
  std::array<SeparatorLanes<kLanes>, kLineGroups> separators{};
  for (int in_line = 0; in_line < kLineGroups; ++in_line) {
    for (int k = 0; k < kLanes; ++k) {
      const bool line_ends = (in_line + k + 1) % kLineGroups == 0;
      const auto stand_in = static_cast<std::uint8_t>(line_ends ? kNewlineValue : kSpaceValue);
      separators[in_line].lanes[k] = std::uint32_t{stand_in} << 8;
    }
  }
  return separators;
}
constexpr auto kSeparators = SeparatorTable<8>();
constexpr auto kSeparatorsOfSixteen = SeparatorTable<16>();

// Each byte v of `values` as a symbol: 'A' + v, less 'A' - '0' + 26 from v = 26 (the digits) on.
// Bytes are signed here, so kSpaceValue and kNewlineValue, below 0, become a space and a newline.
__attribute__((target("avx2"))) inline __m256i ToSymbols(__m256i values) {
  const __m256i is_digit = _mm256_cmpgt_epi8(values, _mm256_set1_epi8(25));
  return _mm256_sub_epi8(_mm256_add_epi8(values, _mm256_set1_epi8('A')),
                         _mm256_and_si256(is_digit, _mm256_set1_epi8('A' - '0' + 26)));
}

// The upper digit of a value below 36^2, v / 36, is (v * kThirtySixth) >> 16, without a division.
constexpr std::uint32_t kThirtySixth = 1821;
static_assert([] {
  for (std::uint32_t v = 0; v < 36 * 36; ++v) {
    if ((v * kThirtySixth) >> 16 != v / 36) return false;
  }
  return true;
}());

// The upper halves of the 64-bit products of the even and of the odd words, in word order: an
// odd word's is already in its own 32-bit lane.
__attribute__((target("avx2"))) inline __m256i UpperHalves(__m256i even, __m256i odd) {
  return _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0b10101010);
}

// Eight words at `words` as eight chunks at `out`, when none of them is rejected; otherwise
// returns false and writes nothing the caller keeps. The vector loop keeps exactly the scalar
// loop's semantics: the lanes are the same eight words in the same order; each lane makes the
// same three products as PutChunk, so it has the same digits and the same last lower half, and
// so the same rejection; a pair of digits is split as kSymbolPairs splits it; each chunk's
// separator comes from kSeparators[in_line], a newline where PutChunk's count reaches a line; and
// a group with a rejected word is handed back whole, to go through the scalar step word by word.
// Writes 52 bytes: the last 4 spill into the next chunk, which the caller writes later.
__attribute__((target("avx2"))) bool PutEightChunks(const std::uint8_t* words, char* out,
                                                    int in_line) {
  const __m256i lanes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words));
  // _mm256_mul_epu32 multiplies the lower 32 bits of each 64-bit lane: the even words, and the
  // odd ones once shifted down. Its 64-bit product keeps the next fraction in its lower half.
  const __m256i first_even = _mm256_mul_epu32(lanes, _mm256_set1_epi64x(36 * 36));
  const __m256i first_odd =
      _mm256_mul_epu32(_mm256_srli_epi64(lanes, 32), _mm256_set1_epi64x(36 * 36));
  const __m256i second_even = _mm256_mul_epu32(first_even, _mm256_set1_epi64x(36 * 36));
  const __m256i second_odd = _mm256_mul_epu32(first_odd, _mm256_set1_epi64x(36 * 36));
  const __m256i last_even = _mm256_mul_epu32(second_even, _mm256_set1_epi64x(36));
  const __m256i last_odd = _mm256_mul_epu32(second_odd, _mm256_set1_epi64x(36));
  const __m256i rest = _mm256_blend_epi32(last_even, _mm256_slli_epi64(last_odd, 32), 0b10101010);
  const __m256i reject_below = _mm256_set1_epi32(static_cast<int>(kRejectBelow));
  const __m256i accepted = _mm256_cmpeq_epi32(_mm256_max_epu32(rest, reject_below), rest);
  if (_mm256_movemask_ps(_mm256_castsi256_ps(accepted)) != 0xFF) return false;

  // Both pairs of a lane at once, the first in its lower 16 bits, each split into its two digits.
  const __m256i pairs =
      _mm256_or_si256(UpperHalves(first_even, first_odd),
                      _mm256_slli_epi32(UpperHalves(second_even, second_odd), 16));
  const __m256i uppers = _mm256_mulhi_epu16(pairs, _mm256_set1_epi16(kThirtySixth));
  const __m256i lowers = _mm256_sub_epi16(pairs, _mm256_mullo_epi16(uppers, _mm256_set1_epi16(36)));
  // Each lane's first four values, first lowest, and its fifth with the separator's stand-in
  // after it.
  const __m256i front = _mm256_or_si256(uppers, _mm256_slli_epi16(lowers, 8));
  const __m256i back = _mm256_or_si256(
      UpperHalves(last_even, last_odd),
      _mm256_load_si256(reinterpret_cast<const __m256i*>(kSeparators[in_line].lanes.data())));

  // Per 128-bit half: lanes 0 and 1 (then 4 and 5), and 2 and 3 (then 6 and 7), each as twelve
  // bytes, front, back, front, back, six bytes a chunk.
  const __m256i squeeze = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1,
                                           0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
  const __m256i chunks01 =
      ToSymbols(_mm256_shuffle_epi8(_mm256_unpacklo_epi32(front, back), squeeze));
  const __m256i chunks23 =
      ToSymbols(_mm256_shuffle_epi8(_mm256_unpackhi_epi32(front, back), squeeze));
  // In address order, so that each store's four spare bytes are overwritten by the next.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(chunks01));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_castsi256_si128(chunks23));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 24), _mm256_extracti128_si256(chunks01, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 36), _mm256_extracti128_si256(chunks23, 1));
  return true;
}

// GCC 12's AVX-512 intrinsics (_mm512_mul_epu32, the shifts) start from an "undefined" register
// made as `__m512i y = y;`, which its own -Wmaybe-uninitialized then reports wherever they are
// inlined; nothing here is uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i ToSymbols(__m512i values) {
  const __mmask64 is_digit = _mm512_cmpgt_epi8_mask(values, _mm512_set1_epi8(25));
  const __m512i letters = _mm512_add_epi8(values, _mm512_set1_epi8('A'));
  return _mm512_mask_sub_epi8(letters, is_digit, letters, _mm512_set1_epi8('A' - '0' + 26));
}

// The odd 32-bit lanes of a 512-bit register.
constexpr __mmask16 kOddLanes = 0xAAAA;

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i UpperHalves(__m512i even,
                                                                                  __m512i odd) {
  return _mm512_mask_blend_epi32(kOddLanes, _mm512_srli_epi64(even, 32), odd);
}

// Where each byte of the text of sixteen chunks comes from: byte j of chunk k is byte 4k + j of
// `front` (0 to 63) for j < 4, and byte 4k + j - 4 of `back` (64 to 127) for the fifth symbol and
// the separator. The first 64 bytes of text, then the other 32.
constexpr auto kTextBytes = [] {
  std::array<std::array<std::uint8_t, 64>, 2> from{};
  for (int position = 0; position < 16 * kGroupBytes; ++position) {
    const int chunk = position / kGroupBytes;
    const int j = position % kGroupBytes;
    from[position / 64][position % 64] =
        static_cast<std::uint8_t>(j < 4 ? 4 * chunk + j : 64 + 4 * chunk + j - 4);
  }
  return from;
}();

// Sixteen words at `words` as sixteen chunks at `out`, as PutEightChunks does eight: the same
// three products in each of sixteen lanes, so the same digits and the same rejection, each pair
// split as there. Each lane's first four values lie in `front`, its fifth and the separator's
// stand-in in `back`; a permutation of bytes across both registers (VBMI) puts the 96 bytes of
// text in order. Writes exactly 96 bytes.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) bool PutSixteenChunks(
    const std::uint8_t* words, char* out, int in_line) {
  const __m512i lanes = _mm512_loadu_si512(words);
  const __m512i pair = _mm512_set1_epi64(36 * 36);
  const __m512i first_even = _mm512_mul_epu32(lanes, pair);
  const __m512i first_odd = _mm512_mul_epu32(_mm512_srli_epi64(lanes, 32), pair);
  const __m512i second_even = _mm512_mul_epu32(first_even, pair);
  const __m512i second_odd = _mm512_mul_epu32(first_odd, pair);
  const __m512i last_even = _mm512_mul_epu32(second_even, _mm512_set1_epi64(36));
  const __m512i last_odd = _mm512_mul_epu32(second_odd, _mm512_set1_epi64(36));
  const __m512i rest =
      _mm512_mask_blend_epi32(kOddLanes, last_even, _mm512_slli_epi64(last_odd, 32));
  if (_mm512_cmplt_epu32_mask(rest, _mm512_set1_epi32(static_cast<int>(kRejectBelow))) != 0) {
    return false;
  }

  const __m512i pairs =
      _mm512_or_si512(UpperHalves(first_even, first_odd),
                      _mm512_slli_epi32(UpperHalves(second_even, second_odd), 16));
  const __m512i uppers = _mm512_mulhi_epu16(pairs, _mm512_set1_epi16(kThirtySixth));
  const __m512i lowers = _mm512_sub_epi16(pairs, _mm512_mullo_epi16(uppers, _mm512_set1_epi16(36)));
  const __m512i front = _mm512_or_si512(uppers, _mm512_slli_epi16(lowers, 8));
  const __m512i back =
      _mm512_or_si512(UpperHalves(last_even, last_odd),
                      _mm512_load_si512(kSeparatorsOfSixteen[in_line].lanes.data()));

  const __m512i text0 =
      ToSymbols(_mm512_permutex2var_epi8(front, _mm512_loadu_si512(kTextBytes[0].data()), back));
  const __m512i text1 =
      ToSymbols(_mm512_permutex2var_epi8(front, _mm512_loadu_si512(kTextBytes[1].data()), back));
  _mm512_storeu_si512(out, text0);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64), _mm512_castsi512_si256(text1));
  return true;
}
#endif

// Writes a pad's text from random words, in one pass: the chunks of the accepted words, each
// with its separator.
class ChunkWriter {
 public:
  // The block is on the heap: 64 KiB on the stack would overflow the small stacks that a
  // program may be started with (ulimit -s), and the threads' stacks, which take that size. It is
  // no larger than the pad's words: the default pad's 800 bytes fit in the heap the program
  // starts with, where 64 KiB grew it and gave it back after, with two system calls.
  ChunkWriter(const RandomFill& fill, std::size_t chunks)
      : fill_(fill),
        chunks_(chunks),
        block_bytes_(std::min(chunks * sizeof(std::uint32_t), kBlockBytes)),
        block_(std::make_unique_for_overwrite<std::uint8_t[]>(block_bytes_)) {}

  // Fills [out, out + 6 * chunks) with the pad's chunks. Off x86-64 the only loop is the scalar
  // one, so `loop` is not read there.
  void Write(char* out, [[maybe_unused]] ChunkLoop loop) {
#if defined(__x86_64__)
    if (loop == ChunkLoop::kAvx2) {
      WriteEightAtATime(out);
      return;
    }
    if (loop == ChunkLoop::kAvx512) {
      WriteSixteenAtATime(out);
      return;
    }
#endif
    WriteOneAtATime(out);
  }

 private:
  // The block's next word, at `position` of its `size` bytes; a used-up block is refilled first
  // with exactly what the chunks still to write need (a rare rejected word asks for more).
  std::uint32_t NextWord(std::size_t& position, std::size_t& size, std::size_t written) {
    if (position == size) {
      size = std::min((chunks_ - written) * sizeof(std::uint32_t), block_bytes_);
      fill_(std::span(block_.get(), size));
      position = 0;
    }
    std::uint32_t word;
    std::memcpy(&word, block_.get() + position, sizeof word);
    position += sizeof word;
    return word;
  }

  void WriteOneAtATime(char* out) {
    // Locals, so that the loop keeps them in registers: the text's bytes may alias anything.
    std::size_t position = 0;
    std::size_t size = 0;
    int in_line = 0;
    for (std::size_t written = 0; written < chunks_;) {
      if (PutChunk(NextWord(position, size, written), out, in_line)) ++written;
    }
  }

#if defined(__x86_64__)
  // The vector loops: groups of `kWords` words, each made into chunks by `kPut` (PutEightChunks,
  // PutSixteenChunks), which gives false for a group with a rejected word. Inlined into each
  // loop below, so that it is compiled for that loop's instructions and `kPut` inlined into it.
  template <int kWords, bool (*kPut)(const std::uint8_t*, char*, int)>
  [[gnu::always_inline]] void WriteGroupsAtATime(char* out) {
    constexpr std::size_t kGroupWordBytes = kWords * sizeof(std::uint32_t);
    std::size_t position = 0;
    std::size_t size = 0;
    int in_line = 0;
    for (std::size_t written = 0; written < chunks_;) {
      // Groups of words, as many as the block holds and the text has room for: a group's chunks
      // and the spilled bytes, whatever the rejections. So a chunk is always left.
      for (std::size_t groups =
               std::min((size - position) / kGroupWordBytes, (chunks_ - written - 1) / kWords);
           groups > 0; --groups) {
        if (kPut(block_.get() + position, out, in_line)) {
          out += kWords * kGroupBytes;
          written += kWords;
          in_line += kWords % kLineGroups;
          if (in_line >= kLineGroups) in_line -= kLineGroups;
        } else {
          written += PutWordByWord(block_.get() + position, kGroupWordBytes, out, in_line);
        }
        position += kGroupWordBytes;
      }
      // Then one word alone: the words that are no group, and the first of each new block.
      if (PutChunk(NextWord(position, size, written), out, in_line)) ++written;
    }
  }

  __attribute__((target("avx2"))) void WriteEightAtATime(char* out) {
    WriteGroupsAtATime<8, PutEightChunks>(out);
  }

  __attribute__((target("avx512f,avx512bw,avx512vbmi"))) void WriteSixteenAtATime(char* out) {
    WriteGroupsAtATime<16, PutSixteenChunks>(out);
  }
#endif

  const RandomFill& fill_;
  const std::size_t chunks_;
  const std::size_t block_bytes_;
  const std::unique_ptr<std::uint8_t[]> block_;
};
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#if defined(__x86_64__)
// What the processor runs of the vector loops.
struct VectorUnits {
  bool avx2 = false;
  bool avx512 = false;  // AVX-512 F, BW and VBMI
};

// Asked of the processor directly, and once: __builtin_cpu_supports would link libgcc's start-up
// probe, whose dozen CPUID instructions each leave a virtual machine for its hypervisor, in every
// run, the default one included. Here it is two, and an XGETBV.
VectorUnits ProcessorVectorUnits() {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0 ||
      (ecx & bit_AVX) == 0) {
    return {};
  }
  // The kernel must save the registers: XCR0 bits 1 and 2 for AVX's, 5 to 7 for AVX-512's.
  unsigned xcr0 = 0;
  unsigned xcr0_high = 0;
  __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0_high) : "c"(0));
  if ((xcr0 & 0b110U) != 0b110U || __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return {};
  return VectorUnits{
      .avx2 = (ebx & bit_AVX2) != 0,
      .avx512 = (xcr0 & 0b1110'0000U) == 0b1110'0000U && (ebx & bit_AVX512F) != 0 &&
                (ebx & bit_AVX512BW) != 0 && (ecx & bit_AVX512VBMI) != 0,
  };
}
#endif

}  // namespace

bool ChunkLoopRuns(ChunkLoop loop) {
  switch (loop) {
    case ChunkLoop::kScalar:
      return true;
    case ChunkLoop::kAvx2:
    case ChunkLoop::kAvx512: {
#if defined(__x86_64__)
      static const VectorUnits units = ProcessorVectorUnits();
      return loop == ChunkLoop::kAvx2 ? units.avx2 : units.avx512;
#else
      return false;
#endif
    }
  }
  return false;
}

ChunkLoop FastestChunkLoop() {
  static const ChunkLoop fastest = ChunkLoopRuns(ChunkLoop::kAvx512) ? ChunkLoop::kAvx512
                                   : ChunkLoopRuns(ChunkLoop::kAvx2) ? ChunkLoop::kAvx2
                                                                     : ChunkLoop::kScalar;
  return fastest;
}

void WriteChunks(char* out, std::size_t chunks, const RandomFill& fill, ChunkLoop loop) {
  ChunkWriter writer(fill, chunks);
  writer.Write(out, loop);
}

}  // namespace otpad

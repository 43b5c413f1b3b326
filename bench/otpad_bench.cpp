// SPDX-License-Identifier: MIT
// Microbenchmarks of the pad engine, run on the inputs the command line can carry.
//   cmake --workflow --preset bench && build/bench/bench/otpad_bench
// GenerateOTP runs twice: with the kernel's generator, and with a fast seeded generator behind the
// test seam, so that the cost of turning random bytes into a pad shows apart from the kernel's.
// Both report the random bytes consumed per symbol (the least possible is log2(36) / 8 = 0.646).

#include <benchmark/benchmark.h>
#include <sys/random.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "otp_decrypt/otp_decrypt.h"
#include "otp_encrypt/otp_encrypt.h"
#include "otp_generate/otp_gen.h"
#include "pad_definitions/pad_definitions.h"
#include "platform/secure_random.h"
#include "platform/vdso_getrandom.h"

namespace otpad {
namespace {

// The longest single argument Linux passes to a program: MAX_ARG_STRLEN, less the final NUL.
constexpr std::size_t kLongestArgument = 32 * 4096 - 1;
// The longest pad text that fits in one argument, whole chunks, and its symbol count.
constexpr std::int64_t kKeyChunks = kLongestArgument / kGroupBytes;
constexpr std::int64_t kKeySymbols = kKeyChunks * kGroupSymbols;

// splitmix64: fast and well mixed, for timing only; no pad is ever made from it.
class FastBytes {
 public:
  void Fill(std::span<std::uint8_t> out) {
    std::size_t i = 0;
    for (; i + 8 <= out.size(); i += 8) {
      const std::uint64_t word = Next();
      std::memcpy(out.data() + i, &word, 8);
    }
    if (i < out.size()) {
      const std::uint64_t word = Next();
      std::memcpy(out.data() + i, &word, out.size() - i);
    }
    consumed += out.size();
  }
  std::uint64_t consumed = 0;

 private:
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  std::uint64_t state_ = 0x0123456789ABCDEFu;
};

// On a shared machine the fastest of several repetitions (--benchmark_repetitions=N) is the
// steadiest figure; this adds it beside the mean and the median.
double Fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

void ReportPad(benchmark::State& state, std::int64_t chunks, std::uint64_t random_bytes) {
  const auto symbols = static_cast<double>(state.iterations() * chunks * kGroupSymbols);
  state.SetBytesProcessed(state.iterations() * chunks * kGroupBytes);
  state.counters["bytes/symbol"] = static_cast<double>(random_bytes) / symbols;
  state.counters["time/symbol"] =
      benchmark::Counter(symbols, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_GenerateOTP_Kernel(benchmark::State& state) {
  const std::int64_t chunks = state.range(0);
  std::uint64_t random_bytes = 0;
  // Counts what the real source is asked for, and passes every request on to it.
  const RandomFill counting = [&random_bytes](std::span<std::uint8_t> out) {
    random_bytes += out.size();
    SecureRandomBytes(out);
  };
  for (auto _ : state) {
    benchmark::DoNotOptimize(GeneratePadWithLoop(chunks, counting, FastestChunkLoop()));
  }
  ReportPad(state, chunks, random_bytes);
}
BENCHMARK(BM_GenerateOTP_Kernel)
    ->Arg(200)
    ->Arg(100'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);

// Each chunk loop this machine runs; the seeded source is cheap, so the loop's own cost shows.
void BM_GenerateOTP_Seam(benchmark::State& state, ChunkLoop loop) {
  if (!ChunkLoopRuns(loop)) {
    state.SkipWithError("this machine does not run the loop");
    return;
  }
  const std::int64_t chunks = state.range(0);
  FastBytes bytes;
  const RandomFill fill = [&bytes](std::span<std::uint8_t> out) { bytes.Fill(out); };
  for (auto _ : state) benchmark::DoNotOptimize(GeneratePadWithLoop(chunks, fill, loop));
  ReportPad(state, chunks, bytes.consumed);
}
BENCHMARK_CAPTURE(BM_GenerateOTP_Seam, scalar, ChunkLoop::kScalar)
    ->Arg(200)
    ->Arg(100'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);
BENCHMARK_CAPTURE(BM_GenerateOTP_Seam, avx2, ChunkLoop::kAvx2)
    ->Arg(200)
    ->Arg(100'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);
BENCHMARK_CAPTURE(BM_GenerateOTP_Seam, avx512, ChunkLoop::kAvx512)
    ->Arg(200)
    ->Arg(100'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);

// The kernel's generator alone, through each of its two ways, in requests of 4 KiB to 1 MiB (the
// generator makes them of 64 KiB): which way is faster depends on the kernel.
void BM_Getrandom(benchmark::State& state, bool vdso) {
  std::vector<std::uint8_t> block(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const ssize_t n = vdso ? VdsoGetrandom(block.data(), block.size(), 0)
                           : getrandom(block.data(), block.size(), 0);
    if (n != static_cast<ssize_t>(block.size())) {
      state.SkipWithError("getrandom failed");
      break;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(block.size()));
}
BENCHMARK_CAPTURE(BM_Getrandom, syscall, false)
    ->Arg(4 << 10)
    ->Arg(64 << 10)
    ->Arg(1 << 20)
    ->ComputeStatistics("min", Fastest);
BENCHMARK_CAPTURE(BM_Getrandom, vdso, true)
    ->Arg(4 << 10)
    ->Arg(64 << 10)
    ->Arg(1 << 20)
    ->ComputeStatistics("min", Fastest);

// A pad of exactly `symbols` symbols, laid out as GenerateOTP lays it out.
std::string PadText(std::int64_t symbols) {
  FastBytes bytes;
  const RandomFill fill = [&bytes](std::span<std::uint8_t> out) { bytes.Fill(out); };
  std::string pad = GenerateOTPFrom((symbols + 4) / 5, fill);
  // Drop the symbols beyond `symbols` from the end of the last chunk.
  pad.resize(pad.size() - 1 - static_cast<std::size_t>((5 - symbols % 5) % 5));
  return pad;
}

// A message of `symbols` letters and digits with a space after every seventh, as a user types.
std::string Message(std::int64_t symbols) {
  std::string message;
  for (std::int64_t i = 0; i < symbols; ++i) {
    message += NumToCharMap[static_cast<std::size_t>(i * 7 % 36)];
    if (i % 7 == 6) message += ' ';
  }
  return message;
}

void BM_TextToNums(benchmark::State& state) {
  const std::string key = PadText(kKeySymbols);
  for (auto _ : state) benchmark::DoNotOptimize(TextToNums(key));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(key.size()));
}
BENCHMARK(BM_TextToNums)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);

// The longest message one argument carries whose key also fits in one.
void BM_OTPEncrypt(benchmark::State& state) {
  const std::string key = PadText(kKeySymbols);
  const std::string message = Message(kKeySymbols);
  for (auto _ : state) benchmark::DoNotOptimize(OTPEncrypt(message, key));
  state.SetItemsProcessed(state.iterations() * kKeySymbols);
}
BENCHMARK(BM_OTPEncrypt)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);

void BM_OTPDecrypt(benchmark::State& state) {
  const std::string key = PadText(kKeySymbols);
  const std::string ciphertext = OTPEncrypt(Message(kKeySymbols), key);
  for (auto _ : state) benchmark::DoNotOptimize(OTPDecrypt(ciphertext, key));
  state.SetItemsProcessed(state.iterations() * kKeySymbols);
}
BENCHMARK(BM_OTPDecrypt)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);

}  // namespace
}  // namespace otpad

BENCHMARK_MAIN();

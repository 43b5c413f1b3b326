// SPDX-License-Identifier: MIT
// exhaustive_check: the real generator fed every one of the 2^32 words once must give each of
// the 36^5 chunk values exactly 71 times. No statistical test of a practical size sees a missing
// or wrong rejection step (it would need about 10^11 chunks); this sees it at once.
//
// The words are cut into slices, one pad per batch of a slice, on all cores. Once a slice's words
// are used up its source hands out a sentinel word, the first word of a value that no word of the
// slice has (99999 for the lower half of the words, AAAAA for the upper), and every chunk of that
// value in the slice's pads is dropped. A word that the generator asked for but did not use would
// leave its value with 70, so nothing is assumed about how it asks.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "otp_generate/otp_gen.h"
#include "pad_text.h"
#include "platform/output.h"

namespace {

constexpr std::uint64_t kWords = std::uint64_t{1} << 32;
constexpr std::uint64_t kValues = 36 * 36 * 36 * 36 * 36;
constexpr std::uint64_t kWordsPerValue = kWords / kValues;  // 71
constexpr int kSlices = 1024;
constexpr std::uint64_t kSliceWords = kWords / kSlices;
constexpr std::int64_t kBatchChunks = std::int64_t{1} << 20;
// Word 0xFFFFFFFF is the last word of 99999 = 36^5 - 1, and word 1 the second of 0 (word 0 is
// the one rejected).
constexpr std::uint32_t kLowSentinelWord = 0xFFFFFFFF;
constexpr std::uint32_t kHighSentinelWord = 1;
constexpr std::uint32_t kLowSentinelValue = kValues - 1;
constexpr std::uint32_t kHighSentinelValue = 0;

struct SliceResult {
  std::uint64_t chunks = 0;  // counted, sentinels not included
  std::string fault;
};

SliceResult RunSlice(int slice, std::vector<std::uint16_t>& counts) {
  const std::uint64_t first = slice * kSliceWords;
  const bool upper = first >= kWords / 2;
  const std::uint32_t sentinel_word = upper ? kHighSentinelWord : kLowSentinelWord;
  const std::uint32_t sentinel_value = upper ? kHighSentinelValue : kLowSentinelValue;
  std::uint64_t next = first;
  const std::uint64_t end = first + kSliceWords;
  const otpad::RandomFill fill = [&](std::span<std::uint8_t> out) {
    for (std::size_t i = 0; i + 4 <= out.size(); i += 4) {
      const auto word = static_cast<std::uint32_t>(next < end ? next++ : sentinel_word);
      std::memcpy(out.data() + i, &word, 4);
    }
  };
  SliceResult result;
  std::vector<std::uint8_t> values;
  std::vector<std::uint8_t> group_positions;
  while (next < end) {
    // Never more chunks than words are left, so that a batch holds few sentinels.
    const auto batch = static_cast<std::int64_t>(std::min<std::uint64_t>(kBatchChunks, end - next));
    const std::string pad = otpad::GenerateOTPFrom(batch, fill);
    values.clear();
    group_positions.clear();
    otpad::tools::PadScan scan;
    auto error = otpad::tools::ScanPadText(scan, pad, values, group_positions);
    if (!error) error = otpad::tools::FinishPadText(scan);
    if (error || group_positions.size() != static_cast<std::size_t>(batch)) {
      result.fault = "slice " + std::to_string(slice) + ": the generator's text is not a pad of " +
                     std::to_string(batch) + " chunks" +
                     (error ? ": " + otpad::tools::ErrorLine(*error) : "");
      return result;
    }
    for (std::size_t g = 0; g < group_positions.size(); ++g) {
      std::uint32_t value = 0;
      for (int p = 0; p < otpad::tools::kGroupSymbols; ++p) value = value * 36 + values[g * 5 + p];
      if (value == sentinel_value) continue;
      std::atomic_ref<std::uint16_t> count(counts[value]);
      count.fetch_add(1, std::memory_order_relaxed);
      ++result.chunks;
    }
  }
  return result;
}

std::string Format(const char* format, auto... values) {
  char line[256];
  const int n = std::snprintf(line, sizeof line, format, values...);
  return std::string(line, static_cast<std::size_t>(std::clamp(n, 0, int{sizeof line} - 1)));
}

}  // namespace

int main(int argc, char**) {
  using otpad::WriteAll;
  if (argc != 1) {
    WriteAll(STDERR_FILENO, {"Usage: exhaustive_check (no arguments; it runs on all cores)\n"});
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::uint16_t> counts(kValues);
  std::atomic<int> next_slice{0};
  std::atomic<std::uint64_t> chunks{0};
  std::vector<std::string> faults(kSlices);
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  {
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < threads; ++t) {
      workers.emplace_back([&] {
        for (int slice; (slice = next_slice.fetch_add(1)) < kSlices;) {
          SliceResult result = RunSlice(slice, counts);
          chunks += result.chunks;
          faults[slice] = std::move(result.fault);
        }
      });
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::string out;
  bool faulty = false;
  for (const std::string& fault : faults) {
    if (!fault.empty()) out += fault + "\n";
    faulty = faulty || !fault.empty();
  }
  std::uint64_t wrong = 0;
  std::uint16_t lowest = 0xFFFF;
  std::uint16_t highest = 0;
  for (std::uint32_t v = 0; v < kValues; ++v) {
    lowest = std::min(lowest, counts[v]);
    highest = std::max(highest, counts[v]);
    if (counts[v] != kWordsPerValue && ++wrong <= 10) {
      out += Format("value %u came %u times\n", v, unsigned{counts[v]});
    }
  }
  const std::uint64_t total = chunks.load();
  out += Format("%llu words gave %llu chunks (%llu rejected) in %.1f s on %u threads\n",
                static_cast<unsigned long long>(kWords), static_cast<unsigned long long>(total),
                static_cast<unsigned long long>(kWords - total), seconds, threads);
  const bool good = !faulty && wrong == 0 && total == kValues * kWordsPerValue;
  out += good ? Format("all %llu chunk values came exactly %llu times: PASSED\n",
                       static_cast<unsigned long long>(kValues),
                       static_cast<unsigned long long>(kWordsPerValue))
              : Format("%llu values did not come %llu times (from %u to %u): FAILED\n",
                       static_cast<unsigned long long>(wrong),
                       static_cast<unsigned long long>(kWordsPerValue), unsigned{lowest},
                       unsigned{highest});
  WriteAll(STDOUT_FILENO, {out});
  return good ? 0 : 1;
}

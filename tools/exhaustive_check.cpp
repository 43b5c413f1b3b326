// SPDX-License-Identifier: MIT
// exhaustive_check: the real generator fed every one of the 2^32 words once must give each of
// the 36^5 chunk values exactly 71 times, through each of its chunk loops. No statistical test of
// a practical size sees a missing or wrong rejection step (it would need about 10^11 chunks);
// this sees it at once.
//
// The words are cut into slices, one pad per batch of a slice, on all cores. Once a slice's words
// are used up its source hands out a sentinel word, the first word of a value that no word of the
// slice has (99999 for the lower half of the words, AAAAA for the upper), and every chunk of that
// value in the slice's pads is dropped. A word that the generator asked for but did not use would
// leave its value with 70, so nothing is assumed about how it asks.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "format.h"
#include "otp_generate/otp_gen.h"
#include "pad_text.h"
#include "platform/output.h"
#include "tool_main.h"

namespace {

using otpad::tools::Format;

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

// The first word of chunk value `value`: the words of a value v are those w with
// floor(w * 36^5 / 2^32) = v, so the words below this one are those of the values below it.
constexpr std::uint64_t FirstWordOf(std::uint64_t value) {
  return (value * kWords + kValues - 1) / kValues;
}
static_assert(FirstWordOf(kValues) == kWords && FirstWordOf(1) == kWordsPerValue + 1);

// Every chunk loop, by the name the output gives it. Each is checked where the machine runs it:
// a pad of fewer than 4096 chunks always takes the scalar loop, a longer one the fastest.
struct NamedLoop {
  otpad::ChunkLoop loop;
  const char* name;
};
constexpr NamedLoop kLoops[] = {
    {otpad::ChunkLoop::kScalar, "scalar"},
    {otpad::ChunkLoop::kAvx2, "AVX2"},
    {otpad::ChunkLoop::kAvx512, "AVX-512"},
};

constexpr std::string_view kUsage =
    "Usage: exhaustive_check [--values K]\n"
    "\n"
    "Feeds the generator every one of the 2^32 random words once, through each chunk loop this\n"
    "machine runs (the scalar loop, the AVX2 loop where the processor has AVX2, and the AVX-512\n"
    "loop where it has AVX-512 F, BW and VBMI), and checks\n"
    "that each loop gives every one of the 36^5 chunk values exactly 71 times. It runs on all\n"
    "cores (or on as many threads as may start), one loop after the other, and reports each\n"
    "loop by name.\n"
    "\n"
    "  --values K  only the words of the first K chunk values (1 to 60466176), each of which\n"
    "              must still come exactly 71 times, and no other value at all: a quick run,\n"
    "              not the whole check\n"
    "\n"
    "Status 0: every loop passed; 1: one failed; 2: a bad command line, or memory ran out;\n"
    "3: standard output could not be written, so the verdict is lost.\n";

constexpr std::string_view kName = "exhaustive_check";

struct SliceResult {
  std::uint64_t chunks = 0;  // counted, sentinels not included
  std::string fault;
};

// The words of slice `slice` below `end_word`, through `loop`.
SliceResult RunSlice(int slice, std::uint64_t end_word, otpad::ChunkLoop loop,
                     std::vector<std::uint16_t>& counts) {
  const std::uint64_t first = slice * kSliceWords;
  const bool upper = first >= kWords / 2;
  const std::uint32_t sentinel_word = upper ? kHighSentinelWord : kLowSentinelWord;
  const std::uint32_t sentinel_value = upper ? kHighSentinelValue : kLowSentinelValue;
  std::uint64_t next = first;
  const std::uint64_t end = std::min(first + kSliceWords, end_word);
#ifdef EXHAUSTIVE_CHECK_REPEATED_WORD
  // A test build of the check on a generator that is wrong on purpose: it is handed this word
  // twice, as a loop that read a word twice would use it, and the check must fail.
  bool repeated = false;
#endif
  const otpad::RandomFill fill = [&](std::span<std::uint8_t> out) {
    for (std::size_t i = 0; i + 4 <= out.size(); i += 4) {
      const auto word = static_cast<std::uint32_t>(next < end ? next++ : sentinel_word);
#ifdef EXHAUSTIVE_CHECK_REPEATED_WORD
      if (word == EXHAUSTIVE_CHECK_REPEATED_WORD && !repeated) {
        repeated = true;
        --next;
      }
#endif
      std::memcpy(out.data() + i, &word, 4);
    }
  };
  SliceResult result;
  otpad::PadGroups groups;
  const std::vector<std::uint8_t>& values = groups.values;
  while (next < end) {
    // Never more chunks than words are left, so that a batch holds few sentinels.
    const auto batch = static_cast<std::int64_t>(std::min<std::uint64_t>(kBatchChunks, end - next));
    const otpad::PadText pad = otpad::GeneratePadWithLoop(batch, fill, loop);
    groups.values.clear();
    groups.places.clear();
    otpad::PadReader reader(otpad::tools::kPadText);
    reader.Feed(pad.text(), groups);
    const std::optional<otpad::PadFault> fault = reader.Finish();
    if (fault || groups.places.size() != static_cast<std::size_t>(batch)) {
      result.fault = "slice " + std::to_string(slice) + ": the generator's text is not a pad of " +
                     std::to_string(batch) + " chunks" +
                     (fault ? ": " + otpad::PadFaultText(*fault) : "");
      return result;
    }
    for (std::size_t g = 0; g < groups.places.size(); ++g) {
      std::uint32_t value = 0;
      for (int p = 0; p < otpad::kGroupSymbols; ++p) {
        value = value * 36 + values[g * otpad::kGroupSymbols + p];
      }
      if (value == sentinel_value) continue;
      std::atomic_ref<std::uint16_t> count(counts[value]);
      count.fetch_add(1, std::memory_order_relaxed);
      ++result.chunks;
    }
  }
  return result;
}

// The words of the first `checked` values through `loop` on up to `threads` threads, this one
// among them: appends the loop's lines to `out`, each after the loop's name, and returns whether
// it passed. What any of its threads throws (std::bad_alloc) is thrown here, once all have ended.
bool CheckLoop(const NamedLoop& named, std::uint64_t checked, unsigned threads, std::string& out) {
  const std::uint64_t end_word = FirstWordOf(checked);
  const std::string prefix = std::string(named.name) + " loop: ";
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::uint16_t> counts(kValues);
  std::atomic<int> next_slice{0};
  std::atomic<std::uint64_t> chunks{0};
  std::vector<std::string> faults(kSlices);
  // The first exception of any thread: the others stop at their next slice.
  std::mutex failure_mutex;
  std::exception_ptr failure;
  std::atomic<bool> failed{false};
  const auto keep_failure = [&] {
    const std::lock_guard lock(failure_mutex);
    if (!failure) failure = std::current_exception();
    failed = true;
  };
  const auto work = [&] {
    try {
      for (int slice; !failed && (slice = next_slice.fetch_add(1)) < kSlices;) {
        SliceResult result = RunSlice(slice, end_word, named.loop, counts);
        chunks += result.chunks;
        faults[slice] = std::move(result.fault);
      }
    } catch (...) {
      keep_failure();
    }
  };
  unsigned ran_on = 1;
  {
    std::vector<std::jthread> workers;
    workers.reserve(threads);
    try {
      while (workers.size() + 1 < threads) workers.emplace_back(work);
    } catch (const std::system_error&) {
      // No more threads may start (a limit on the user's processes, say): the check runs on
      // those that did.
    } catch (...) {
      keep_failure();
    }
    ran_on += static_cast<unsigned>(workers.size());
    work();
  }
  if (failure) std::rethrow_exception(failure);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  bool faulty = false;
  for (const std::string& fault : faults) {
    if (!fault.empty()) out += prefix + fault + "\n";
    faulty = faulty || !fault.empty();
  }
  // Each checked value exactly 71 times, every other never.
  std::uint64_t wrong = 0;
  std::uint64_t others = 0;
  std::uint16_t lowest = 0xFFFF;
  std::uint16_t highest = 0;
  const auto report = [&](std::uint32_t v) {
    if (++wrong <= 10) out += prefix + Format("value %u came %u times\n", v, unsigned{counts[v]});
  };
  for (std::uint32_t v = 0; v < checked; ++v) {
    lowest = std::min(lowest, counts[v]);
    highest = std::max(highest, counts[v]);
    if (counts[v] != kWordsPerValue) report(v);
  }
  // A plain loop, as the sanitizers' unoptimised build runs it in a short test too.
  const std::uint16_t* const count = counts.data();
  for (std::uint32_t v = static_cast<std::uint32_t>(checked); v < kValues; ++v) {
    if (count[v] != 0) {
      ++others;
      report(v);
    }
  }
  const std::uint64_t total = chunks.load();
  out += prefix + Format("%llu words gave %llu chunks (%llu rejected) in %.1f s on %u threads\n",
                         static_cast<unsigned long long>(end_word),
                         static_cast<unsigned long long>(total),
                         static_cast<unsigned long long>(end_word - total), seconds, ran_on);
  const bool good = !faulty && wrong == 0 && total == checked * kWordsPerValue;
  const auto ull = [](std::uint64_t n) { return static_cast<unsigned long long>(n); };
  if (checked == kValues) {
    out += prefix +
           (good ? Format("all %llu chunk values came exactly %llu times: PASSED\n", ull(kValues),
                          ull(kWordsPerValue))
                 : Format("%llu values did not come %llu times (from %u to %u): FAILED\n",
                          ull(wrong), ull(kWordsPerValue), unsigned{lowest}, unsigned{highest}));
  } else {
    out += prefix +
           (good ? Format("the first %llu of the %llu chunk values came exactly %llu times, and no "
                          "other: PASSED\n",
                          ull(checked), ull(kValues), ull(kWordsPerValue))
                 : Format("%llu of the first %llu values did not come %llu times (from %u to %u), "
                          "and %llu others came: FAILED\n",
                          ull(wrong - others), ull(checked), ull(kWordsPerValue), unsigned{lowest},
                          unsigned{highest}, ull(others)));
  }
  return good;
}

// The K of --values K, if `text` is a count of values from 1 to 36^5.
std::optional<std::uint64_t> ValueCount(std::string_view text) {
  std::uint64_t count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error != std::errc() || end != text.data() + text.size() || count < 1 || count > kValues) {
    return std::nullopt;
  }
  return count;
}

int Run(int argc, char** argv) {
  using otpad::WriteAll;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
    const int error = WriteAll(STDOUT_FILENO, {kUsage});
    return error == 0 ? 0 : otpad::tools::OutputLost(kName, error);
  }
  std::uint64_t checked = kValues;
  if (args.size() == 2 && args[0] == "--values" && ValueCount(args[1])) {
    checked = *ValueCount(args[1]);
  } else if (!args.empty()) {
    WriteAll(STDERR_FILENO, {kUsage});
    return otpad::tools::kNotTested;
  }
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());

  std::string out;
  std::string ran;
  std::string failed;
  for (const NamedLoop& named : kLoops) {
    if (!otpad::ChunkLoopRuns(named.loop)) {
      out += std::string(named.name) + " loop: not run: this machine does not run it\n";
      continue;
    }
    ran += (ran.empty() ? "" : ", ") + std::string(named.name);
    if (!CheckLoop(named, checked, threads, out)) {
      failed += (failed.empty() ? "" : ", ") + std::string(named.name);
    }
  }
  out += failed.empty() ? "every chunk loop this machine runs (" + ran + "): PASSED\n"
                        : "chunk loops that failed: " + failed + " (of " + ran + "): FAILED\n";
  if (const int error = WriteAll(STDOUT_FILENO, {out}); error != 0) {
    return otpad::tools::OutputLost(kName, error);
  }
  return failed.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    return otpad::tools::NotEnoughMemory(kName);
  }
}

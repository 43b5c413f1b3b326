// SPDX-License-Identifier: MIT
#include "otp_generate/pad_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "e2e/pad_layout.h"
#include "helpers/chosen_words.h"
#include "otp_generate/otp_gen.h"

namespace otpad {
namespace {

using testing::CountingSource;
using testing::Cycling;
using testing::IsPadText;
using testing::kAccepted;

// Large pads have a mapping of their own on huge pages; the text is the same as a small one's.
TEST(GeneratePad, LargePadsReadTheSameAsTheirString) {
  constexpr auto kFirstOwn = static_cast<std::int64_t>((PadText::kOwnMappingFrom + 5) / 6);
  // Around the size that gets its own mapping, around a whole huge page, and many of them.
  for (const std::int64_t chunks : {kFirstOwn - 1, kFirstOwn, std::int64_t{349525},
                                    std::int64_t{349526}, std::int64_t{1'000'003}}) {
    SCOPED_TRACE(chunks);
    CountingSource pad_source;
    CountingSource string_source;
    const PadText pad = GeneratePadWithLoop(chunks, pad_source.Fill(), FastestChunkLoop());
    EXPECT_EQ(pad.text(), GenerateOTPFrom(chunks, string_source.Fill()));
    EXPECT_TRUE(IsPadText(pad.text(), chunks));
    // A pad with a mapping of its own misses none of the huge pages.
    if (pad.text().size() >= PadText::kOwnMappingFrom) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pad.text().data()) % (2u << 20), 0u);
    }
  }
}

TEST(GeneratePad, MovesOwnTheText) {
  PadText first = GeneratePadWithLoop(3, Cycling({kAccepted}), ChunkLoop::kScalar);
  PadText second(std::move(first));
  EXPECT_EQ(second.text(), "ABCDE ABCDE ABCDE ");
  EXPECT_TRUE(first.text().empty());  // NOLINT(bugprone-use-after-move): moved from, empty
  first = std::move(second);
  EXPECT_EQ(first.text(), "ABCDE ABCDE ABCDE ");
  first = GeneratePadWithLoop(200'000, Cycling({kAccepted}), ChunkLoop::kScalar);
  EXPECT_EQ(first.text().substr(0, 12), "ABCDE ABCDE ");
}

}  // namespace
}  // namespace otpad

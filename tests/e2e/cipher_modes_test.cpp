// SPDX-License-Identifier: MIT
// The encrypt and decrypt modes on the built binary: with a key, without one, and a printed
// pad and ciphertext pasted back exactly as printed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"
#include "pad_layout.h"
#include "run_otpad.h"

namespace otpad::testing {
namespace {

const std::string kAnnouncement = "GENERATED NEW KEY SINCE NONE WAS SPECIFIED:\n";

struct ExactCase {
  std::vector<std::string> args;
  std::string out;
  int status;
};

const ExactCase kExactCases[] = {
    {{"-encrypt", "attack at dawn", "-key", "ABCDE FGHIJ KLMNO"}, "AUVDG PG0LJ 6Y\n", 0},
    {{"-encrypt", "hello", "-key", "ABCDEFGHIJ"}, "HFNOS\n", 0},
    {{"--encrypt=hello", "--key=zzzzz"}, "63AAD\n", 0},
    {{"-encrypt=a=b", "-key", "ZZZ"}, "Z0\n", 0},
    {{"-encrypt", "!!!", "-key", "X"}, "\n", 0},
    {{"-encrypt", "A", "-decrypt", "B", "-key", "C"}, "C\n", 0},
    {{"-encrypt", "hello", "-key", "AAA"}, "KEY TOO SHORT TO ENCRYPT MESSAGE\n", 1},
    {{"-encrypt", "hello", "-key", " "}, "KEY TOO SHORT TO ENCRYPT MESSAGE\n", 1},
    {{"-decrypt", "AUVDG PG0LJ 6Y", "-key", "ABCDE FGHIJ KLMNO"}, "ATTACKATDAWN\n", 0},
    {{"-decrypt", "auvdg pg0lj 6y", "-key", "abcde fghij klmno"}, "ATTACKATDAWN\n", 0},
    {{"-decrypt", "AUVDG", "-key", "ABCDEFGH"}, "ATTAC\n", 0},
    {{"-decrypt", "A", "-key", "B"}, "9\n", 0},
    {{"-decrypt", "!!!", "-key", "A"}, "\n", 0},
    {{"-encrypt", "", "-decrypt", "XYZ", "-key", "AAA"}, "XYZ\n", 0},
    {{"-decrypt", "AUVDG PG0LJ 6Y", "-key", "AAA"}, "KEY TOO SHORT TO DECRYPT MESSAGE\n", 1},
    {{"-decrypt", "X", "-key", " "}, "KEY TOO SHORT TO DECRYPT MESSAGE\n", 1},
    {{"-decrypt", "AUVDG"}, "PLEASE SUPPLY A KEY\n", 1},
    {{"-decrypt", "AUVDG", "-key", ""}, "PLEASE SUPPLY A KEY\n", 1},
    {{"-decrypt", "!!!", "-key="}, "PLEASE SUPPLY A KEY\n", 1},
};

TEST(CipherModes, ExactOutputAndStatus) {
  for (const ExactCase& c : kExactCases) {
    SCOPED_TRACE(Describe(c.args));
    const RunResult run = RunOtpad(c.args);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, c.status);
  }
}

// The block the encrypt mode prints without a key, taken apart.
struct KeylessBlock {
  std::string pad;
  std::string ciphertext;
};

::testing::AssertionResult ParseBlock(const std::string& out, std::int64_t chunks,
                                      KeylessBlock* block) {
  if (out.rfind(kAnnouncement, 0) != 0) return ::testing::AssertionFailure() << "no announcement";
  const std::size_t pad_size = static_cast<std::size_t>(chunks) * 6;
  const std::size_t pad_end = kAnnouncement.size() + pad_size;
  if (out.size() < pad_end + 3) return ::testing::AssertionFailure() << "block too short";
  block->pad = out.substr(kAnnouncement.size(), pad_size);
  if (auto layout = IsPadText(block->pad, chunks); !layout) return layout;
  if (out.compare(pad_end, 2, "\n\n") != 0) {
    return ::testing::AssertionFailure() << "no empty line after the pad";
  }
  if (out.back() != '\n') return ::testing::AssertionFailure() << "no final line feed";
  block->ciphertext = out.substr(pad_end + 2, out.size() - pad_end - 3);
  if (block->ciphertext.find('\n') != std::string::npos) {
    return ::testing::AssertionFailure() << "ciphertext spans lines";
  }
  return ::testing::AssertionSuccess();
}

struct KeylessCase {
  std::string message;
  std::int64_t chunks;  // of the generated pad
  std::string symbols;  // what the message reads as
};

const KeylessCase kKeylessCases[] = {
    {"attack at dawn", 3, "ATTACKATDAWN"},
    {"HELLO", 1, "HELLO"},
    {"abcde ", 1, "ABCDE"},
    {"abcde\t", 2, "ABCDE"},
    {"h\xc3\xa9llo", 2, "HLLO"},
    {"\xc4\xb1\xc5\xbf", 1, "IS"},
    {"!!!", 1, ""},
    {"   ", 0, ""},
    {std::string(50, 'q'), 10, std::string(50, 'Q')},
    {std::string(51, 'q'), 11, std::string(51, 'Q')},
    {std::string(99, 'z'), 20, std::string(99, 'Z')},
    {std::string(136, 'a'), 28, std::string(136, 'A')},
};

TEST(CipherModes, KeylessEncryptionPrintsAPadThatDecrypts) {
  for (const KeylessCase& c : kKeylessCases) {
    SCOPED_TRACE("message [" + c.message + "]");
    const RunResult run = RunOtpad({"-encrypt", c.message});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    KeylessBlock block;
    ASSERT_TRUE(ParseBlock(run.out, c.chunks, &block)) << run.out;
    const std::size_t n = c.symbols.size();
    EXPECT_EQ(block.ciphertext.size(), n == 0 ? 0 : n + (n - 1) / 5);

    // Pasted back exactly as printed, spaces and line breaks included. (An empty ciphertext
    // cannot be passed back: an empty -decrypt counts as not given.)
    if (n == 0) continue;
    const RunResult back = RunOtpad({"-decrypt", block.ciphertext, "-key", block.pad});
    EXPECT_EQ(back.out, c.symbols + "\n");
    EXPECT_EQ(back.status, 0);
  }
}

TEST(CipherModes, KeylessBlockLinesForTheDifferentPadShapes) {
  // 0 chunks: the announcement and three empty lines.
  EXPECT_EQ(RunOtpad({"-encrypt", "   "}).out, kAnnouncement + "\n\n\n");
  EXPECT_EQ(RunOtpad({"-encrypt", "attack at dawn"}).out.size(), 79u);
  // A multiple of ten chunks: the pad's own line feed, then two empty lines.
  const RunResult ten = RunOtpad({"-encrypt", std::string(50, 'a')});
  ASSERT_EQ(ten.out.size(), kAnnouncement.size() + 60 + 2 + 59 + 1);
  EXPECT_EQ(ten.out.substr(kAnnouncement.size() + 59, 3), "\n\n\n");
  // Eleven chunks: a full line, then one group and a space on a line of its own.
  const RunResult eleven = RunOtpad({"-encrypt", std::string(51, 'a')});
  ASSERT_EQ(eleven.out.size(), kAnnouncement.size() + 66 + 2 + 61 + 1);
  EXPECT_EQ(eleven.out.substr(kAnnouncement.size() + 59, 1), "\n");
  EXPECT_EQ(eleven.out.substr(kAnnouncement.size() + 65, 3), " \n\n");
}

TEST(CipherModes, KeylessPadIgnoresChunksAndDiffersEachRun) {
  const RunResult first = RunOtpad({"-encrypt", "hello", "-chunks", "3"});
  KeylessBlock a;
  ASSERT_TRUE(ParseBlock(first.out, 1, &a)) << first.out;
  KeylessBlock b;
  ASSERT_TRUE(ParseBlock(RunOtpad({"-encrypt", "hello"}).out, 1, &b));
  EXPECT_NE(a.pad, b.pad);
}

TEST(CipherModes, MessageTakenFromTheNextArgumentWhateverItIs) {
  // "-key" is the message here, and nothing is the key.
  KeylessBlock block;
  ASSERT_TRUE(ParseBlock(RunOtpad({"-encrypt", "-key", "ABCDE"}).out, 1, &block));
  EXPECT_EQ(block.ciphertext.size(), 3u);
  // "world" ends the parsing, so the key after it is never read.
  ASSERT_TRUE(ParseBlock(RunOtpad({"-encrypt", "hello", "world", "-key", "AAAAA"}).out, 1, &block));
}

TEST(CipherModes, LargestMessagesStayExact) {
  const std::string message(100000, 'b');
  const std::string key(100000, 'c');
  const RunResult run = RunOtpad({"-encrypt", message, "-key", key});
  ASSERT_EQ(run.status, 0);
  std::string expected;
  for (std::size_t i = 0; i < message.size(); ++i) expected += (i && i % 5 == 0) ? " D" : "D";
  EXPECT_EQ(run.out, expected + "\n");
  const RunResult back = RunOtpad({"-decrypt", run.out, "-key", key});
  EXPECT_EQ(back.out, std::string(100000, 'B') + "\n");
}

TEST(CipherModes, FailedWriteOfACiphertextIsReported) {
  const RunResult run = RunOtpad({"-encrypt", "hello"}, StdoutTo("/dev/full"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "otpad: cannot write to standard output: no space left on device\n");
}

}  // namespace
}  // namespace otpad::testing

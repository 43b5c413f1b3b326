// SPDX-License-Identifier: MIT
#include "platform/utf8.h"

#include <gtest/gtest.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace otpad::utf8 {
namespace {

// Tests the UTF-8 encoder and the decoder of a first character, whose result holds a validity
// flag, a code point and a length in bytes. All scalar values go through both and are compared
// with ICU's encoding. Tables of ill-formed and boundary sequences then fix what the decoder
// accepts, and a last walk compares it with ICU for every pair of starting bytes. The two
// exhaustive tests count all failures but print only the first ten.
constexpr char32_t kLastCodePoint = 0x10FFFF;

// Surrogates are code points but not scalar values, so they have no well-formed encoding and the
// round trip leaves them out.
bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The limits follow from the payload of 7, 11 and 16 bits in one, two and three bytes: 0x7FF still
// fits in two, 0x800 needs three.
std::size_t EncodedLength(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Taking integers allows a zero byte inside the text and values from 0x80 up, which a braced list
// of plain char could reject as narrowing where char is signed.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string text;
  for (const int b : bytes) text.push_back(static_cast<char>(b));
  return text;
}

std::string HexOf(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    // Where char is signed, 0xE2 would be negative and the shift would give a negative index. As
    // an unsigned value it gives the digits E and 2.
    const auto b = static_cast<unsigned char>(ch);
    if (!out.empty()) out.push_back(' ');
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

// Every scalar value encodes as ICU encodes it and decodes back to itself, using exactly its own
// bytes even when more continuation-looking bytes follow.
TEST(Utf8Test, EveryScalarValueRoundTrips) {
  std::size_t failures = 0;
  std::string encoded;
  std::string followed;
  for (char32_t c = 0; c <= kLastCodePoint; ++c) {
    if (IsSurrogate(c)) continue;
    // Append adds to the end of the string, so the bytes of the previous code point must go first.
    encoded.clear();
    Append(encoded, c);
    followed = encoded;
    // A sequence has at most three continuation bytes, so three extra ones tempt a decoder to read
    // too far: 'A' followed by them must still have length 1.
    followed += "\x80\x80\x80";

    std::uint8_t reference[U8_MAX_LENGTH];
    std::int32_t reference_length = 0;
    // The macro does not check its input and relies on the surrogates having been skipped above.
    // It moves reference_length on by the number of bytes written.
    U8_APPEND_UNSAFE(reference, reference_length, static_cast<UChar32>(c));
    const std::string_view expected(reinterpret_cast<const char*>(reference),
                                    static_cast<std::size_t>(reference_length));

    const Char decoded = DecodeFirst(followed);
    const bool ok = encoded == expected && encoded.size() == EncodedLength(c) && decoded.valid &&
                    decoded.code_point == c && decoded.length == encoded.size();
    // The increment runs only when ok is false, so failures counts every bad code point although
    // the output stops after ten.
    if (!ok && ++failures <= 10) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(c) << ": encoded "
                    << HexOf(encoded) << ", decoded valid=" << decoded.valid << " code point "
                    << static_cast<std::uint32_t>(decoded.code_point) << std::dec << " length "
                    << decoded.length;
    }
  }
  EXPECT_EQ(failures, 0u);
}

TEST(Utf8Test, AppendAddsToWhatIsThere) {
  std::string out = "x";
  // U+20AC splits into 0x2, 0x02 and 0x2C, which gives E2, 82 and AC.
  Append(out, 0x20AC);
  Append(out, 'y');
  EXPECT_EQ(out, "x\xE2\x82\xACy");
}

// A sequence that is not well-formed is one invalid byte, whatever follows it.
TEST(Utf8Test, IllFormedSequencesGiveOneInvalidByte) {
  struct Case {
    const char* name;
    std::string text;
  };
  // The rows reach different rules: ED A0 80 would decode to U+D800, F4 90 80 80 to 0x110000, and
  // E0 9F BF to U+07FF, which fits in two bytes.
  const Case kCases[] = {
      {"lone continuation 80", Bytes({0x80})},
      {"lone continuation BF", Bytes({0xBF, 0x41})},
      {"continuation after a complete character", Bytes({0xBF, 0xBF})},
      {"overlong 2-byte C0 80 (NUL)", Bytes({0xC0, 0x80})},
      {"overlong 2-byte C1 BF (U+007F)", Bytes({0xC1, 0xBF})},
      {"overlong 3-byte E0 80 80 (NUL)", Bytes({0xE0, 0x80, 0x80})},
      {"overlong 3-byte E0 9F BF (U+07FF)", Bytes({0xE0, 0x9F, 0xBF})},
      {"overlong 4-byte F0 80 80 80 (NUL)", Bytes({0xF0, 0x80, 0x80, 0x80})},
      {"overlong 4-byte F0 8F BF BF (U+FFFF)", Bytes({0xF0, 0x8F, 0xBF, 0xBF})},
      {"5-byte form F8", Bytes({0xF8, 0x88, 0x80, 0x80, 0x80})},
      {"6-byte form FC", Bytes({0xFC, 0x84, 0x80, 0x80, 0x80, 0x80})},
      {"first surrogate ED A0 80", Bytes({0xED, 0xA0, 0x80})},
      {"last high surrogate ED AF BF", Bytes({0xED, 0xAF, 0xBF})},
      {"low surrogate ED B0 80", Bytes({0xED, 0xB0, 0x80})},
      {"last surrogate ED BF BF", Bytes({0xED, 0xBF, 0xBF})},
      {"U+110000 as F4 90 80 80", Bytes({0xF4, 0x90, 0x80, 0x80})},
      {"F4 BF BF BF", Bytes({0xF4, 0xBF, 0xBF, 0xBF})},
      {"lead F5", Bytes({0xF5, 0x80, 0x80, 0x80})},
      {"lead F7", Bytes({0xF7, 0xBF, 0xBF, 0xBF})},
      {"byte FE", Bytes({0xFE})},
      {"byte FF", Bytes({0xFF, 0x41})},
      {"2-byte lead at the end", Bytes({0xC3})},
      {"2-byte lead before ASCII", Bytes({0xC3, 0x41})},
      {"3-byte lead at the end", Bytes({0xE2})},
      {"3-byte sequence cut after 2 bytes", Bytes({0xE2, 0x82})},
      {"3-byte sequence cut before ASCII", Bytes({0xE2, 0x82, 0x61})},
      {"4-byte sequence cut after 3 bytes", Bytes({0xF0, 0x9F, 0x98})},
      {"4-byte sequence cut before ASCII", Bytes({0xF0, 0x9F, 0x98, 0x41})},
      {"lead followed by a lead", Bytes({0xC3, 0xC3, 0xA9})},
      {"third byte not a continuation", Bytes({0xE2, 0x82, 0xC0})},
      {"fourth byte not a continuation", Bytes({0xF0, 0x9F, 0x98, 0xFF})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " [" + HexOf(c.text) + "]");
    const Char decoded = DecodeFirst(c.text);
    EXPECT_FALSE(decoded.valid);
    // Stepping by this length loses nothing that follows: in C3 C3 A9 the first byte is rejected
    // alone, and the next step starts at the well-formed C3 A9.
    EXPECT_EQ(decoded.length, 1u);
    // An invalid result carries the raw byte as its code point. Without the cast, a signed char of
    // 0x80 would be widened as a negative number and not match.
    EXPECT_EQ(decoded.code_point, static_cast<unsigned char>(c.text[0]));
  }
}

TEST(Utf8Test, BoundariesOfTheWellFormedRanges) {
  struct Case {
    std::string text;
    char32_t code_point;
  };
  // The range of the second byte narrows after four leads: it starts at A0 after E0 and at 90
  // after F0, and ends at 9F after ED and at 8F after F4. The rows touch each of these edges.
  const Case kCases[] = {
      {Bytes({0x00}), 0x0},
      {Bytes({0x7F}), 0x7F},
      {Bytes({0xC2, 0x80}), 0x80},
      {Bytes({0xDF, 0xBF}), 0x7FF},
      {Bytes({0xE0, 0xA0, 0x80}), 0x800},
      {Bytes({0xEC, 0xBF, 0xBF}), 0xCFFF},
      {Bytes({0xED, 0x80, 0x80}), 0xD000},
      {Bytes({0xED, 0x9F, 0xBF}), 0xD7FF},
      {Bytes({0xEE, 0x80, 0x80}), 0xE000},
      {Bytes({0xEF, 0xBF, 0xBD}), 0xFFFD},
      {Bytes({0xEF, 0xBF, 0xBF}), 0xFFFF},
      {Bytes({0xF0, 0x90, 0x80, 0x80}), 0x10000},
      {Bytes({0xF3, 0xBF, 0xBF, 0xBF}), 0xFFFFF},
      {Bytes({0xF4, 0x80, 0x80, 0x80}), 0x100000},
      {Bytes({0xF4, 0x8F, 0xBF, 0xBF}), 0x10FFFF},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(HexOf(c.text));
    // The added letter makes the text longer than the character, so a length taken from the end of
    // the text would fail.
    const Char decoded = DecodeFirst(c.text + "Z");
    EXPECT_TRUE(decoded.valid);
    EXPECT_EQ(decoded.code_point, c.code_point);
    EXPECT_EQ(decoded.length, c.text.size());
  }
}

// Whether the first character is well-formed depends on its first two bytes and on whether enough
// continuation bytes follow; all pairs with a choice of tails are checked against ICU's strict
// decoder.
TEST(Utf8Test, EveryTwoByteStartAgreesWithIcu) {
  // With two starting bytes, two more complete the longest sequence. The last two tails break the
  // third and the fourth byte; the shorter ones cut the sequence off.
  const std::string kTails[] = {"",
                                Bytes({0x80}),
                                Bytes({0x80, 0x80}),
                                Bytes({0xBF, 0xBF}),
                                Bytes({0x41, 0x80}),
                                Bytes({0x80, 0xC0})};
  std::size_t failures = 0;
  for (int first = 0; first < 0x100; ++first) {
    for (int second = 0; second < 0x100; ++second) {
      for (const std::string& tail : kTails) {
        const std::string text = Bytes({first, second}) + tail;
        const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
        const auto size = static_cast<std::int32_t>(text.size());
        std::int32_t end = 0;
        UChar32 reference;
        // U8_NEXT moves end past what it read and sets reference to a negative value if the
        // sequence is ill-formed.
        U8_NEXT(data, end, size, reference);

        const Char decoded = DecodeFirst(text);
        // The length is compared with end only for well-formed text. On ill-formed text ICU may
        // move past more than one byte, as for E2 82 41, whereas DecodeFirst must report one byte
        // and its raw value.
        const bool ok = reference >= 0
                            ? decoded.valid &&
                                  decoded.code_point == static_cast<char32_t>(reference) &&
                                  decoded.length == static_cast<std::size_t>(end)
                            : !decoded.valid && decoded.length == 1 &&
                                  decoded.code_point == static_cast<char32_t>(first);
        if (!ok && ++failures <= 10) {
          ADD_FAILURE() << HexOf(text) << ": ICU " << reference << " length " << end
                        << "; got valid=" << decoded.valid << " code point "
                        << static_cast<std::uint32_t>(decoded.code_point) << " length "
                        << decoded.length;
        }
      }
    }
  }
  EXPECT_EQ(failures, 0u);
}

}  // namespace
}  // namespace otpad::utf8

// SPDX-License-Identifier: MIT
#include "otp_encrypt/otp_encrypt.h"

#include <gtest/gtest.h>

#include <string>

#include "texts.h"

namespace otpad {
namespace {

// Checks OTPEncrypt against a table of messages, keys and expected texts, where a key with too few
// symbols expects kEncryptKeyTooShort as the returned text, and then checks the length and both
// ends of the result for 1 to 60 symbols.
struct Case {
  const char* name;
  std::string message;
  std::string key;
  std::string ciphertext;
};

// In the first row H is 7 and Z is 25, so the sum 32 gives the symbol 6, while L gives 11 + 25 =
// 36, which wraps to 0, the symbol A.
const Case kCases[] = {
    {"sums wrap past 35", "HELLO", "ZZZZZ", "63AAD"},
    {"both inputs are upper-cased", "hello", "zzzzz", "63AAD"},
    {"key symbols past the message are ignored", "HELLO", "ABCDE FGHIJ", "HFNOS"},
    {"largest sum", "ZZ99", "ZZ99", "OO88"},
    {"value 0 leaves a symbol unchanged", "HELLO", "AAAAA", "HELLO"},
    {"a full last group has no trailing space", "ABCDE", "AAAAA", "ABCDE"},
    {"groups of five", "ABCDEF", "AAAAAA", "ABCDE F"},
    {"a short last group", "ABCDEFGHIJK", "AAAAAAAAAAAB", "ABCDE FGHIJ K"},
    {"spaces in the message take no key symbol", "attack at dawn", "ABCDE FGHIJ KLMNO ",
     "AUVDG PG0LJ 6Y"},
    {"a dropped character takes no key symbol", "A-B", "BB", "BC"},
    {"dotless i and long s read as I and S", "HELLO", "\u0131\u017fZZZ", "PWAAD"},
    {"a pad's newlines and spaces are not symbols", "ABCDEFGHIJKL",
     "AAAAA AAAAA AAAAA AAAAA AAAAA AAAAA AAAAA AAAAA AAAAA AAAAA\nBBBBB ", "ABCDE FGHIJ KL"},
    {"equal counts pass", "ABC", "A!B?C", "ACE"},
    {"empty message, empty key", "", "", ""},
    {"empty message, any key", "", "ABC", ""},
    {"no symbols at all", "!!!", "", ""},
    {"key one short", "HELLO", "AAAA", std::string(texts::kEncryptKeyTooShort)},
    {"key of spaces", "HELLO", " ", std::string(texts::kEncryptKeyTooShort)},
    {"key counted after reading", "AB", "A-", std::string(texts::kEncryptKeyTooShort)},
};

TEST(OTPEncrypt, Cases) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OTPEncrypt(c.message, c.key), c.ciphertext);
  }
}

TEST(OTPEncrypt, LengthIsSymbolsPlusSeparators) {
  // Starts at 1, since front() and back() below need a result that is not empty.
  for (std::size_t n = 1; n <= 60; ++n) {
    SCOPED_TRACE(n);
    const std::string message(n, 'Q');
    const std::string ciphertext = OTPEncrypt(message, message);
    // Five symbols make one group and no space, six make two groups and one space: 6 + 5 / 5 = 7.
    EXPECT_EQ(ciphertext.size(), n + (n - 1) / 5);
    EXPECT_NE(ciphertext.front(), ' ');
    EXPECT_NE(ciphertext.back(), ' ');
  }
}

}  // namespace
}  // namespace otpad

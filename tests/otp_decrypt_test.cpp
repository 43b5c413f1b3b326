// SPDX-License-Identifier: MIT
#include "otp_decrypt/otp_decrypt.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "otp_encrypt/otp_encrypt.h"
#include "pad_definitions/pad_definitions.h"
#include "texts.h"

namespace otpad {
namespace {

struct Case {
  const char* name;
  std::string message;
  std::string key;
  std::string plaintext;
};

const Case kCases[] = {
    {"differences wrap below 0", "63AAD", "ZZZZZ", "HELLO"},
    {"both inputs are upper-cased", "63aad", "zzzzz", "HELLO"},
    {"the group spaces are removed, the result is one run", "AUVDG PG0LJ 6Y", "ABCDE FGHIJ KLMNO ",
     "ATTACKATDAWN"},
    {"0 - 1 is 35", "A", "B", "9"},
    {"a symbol minus itself is A", "9", "9", "A"},
    {"key symbols past the message are ignored", "HFNOS", "ABCDE FGHIJ", "HELLO"},
    {"no symbols at all", "!!!", "A", ""},
    {"empty message, empty key", "", "", ""},
    {"empty message, any key", "", "XYZ", ""},
    {"key too short", "AB", "B", std::string(texts::kDecryptKeyTooShort)},
    {"key of spaces", "A", " ", std::string(texts::kDecryptKeyTooShort)},
};

TEST(OTPDecrypt, Cases) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OTPDecrypt(c.message, c.key), c.plaintext);
  }
}

// For any message and any key with at least as many symbols, decrypting the encryption gives
// the message's symbols run together.
TEST(OTPDecrypt, UndoesEncryption) {
  std::mt19937_64 random(20261220);
  const std::string characters = "ABCXYZ0189abcxyz -!\n\t\xc3\xa9\xc4\xb1\xc5\xbf\xff";
  auto random_text = [&](std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += characters[random() % characters.size()];
    return text;
  };
  for (int trial = 0; trial < 2000; ++trial) {
    const std::string message = random_text(random() % 40);
    std::string symbols;
    for (std::int64_t value : TextToNums(message)) symbols += NumToCharMap[value];
    std::string key;
    while (TextToNums(key).size() < symbols.size()) key += random_text(8);
    key += random_text(random() % 8);
    SCOPED_TRACE(::testing::Message() << "message [" << message << "] key [" << key << "]");
    const std::string ciphertext = OTPEncrypt(message, key);
    ASSERT_NE(ciphertext, texts::kEncryptKeyTooShort);
    EXPECT_EQ(OTPDecrypt(ciphertext, key), symbols);
  }
}

// Both modes read the message and the key side by side and put the result together a block at
// a time: for texts of every kind and of lengths around the blocks, with keys of exactly enough
// symbols, one too few and more, the result must be what the symbol values give.
TEST(CipherModes, AgreeWithTheSymbolValuesOfLongTexts) {
  std::mt19937_64 random(7);
  // Spaces inside a sequence join its bytes; invalid bytes and non-symbols are dropped.
  const std::string_view pieces[] = {"A",    "z",        "5",           " ",          "\n",
                                     "-",    "\xc4\xb1", "\xc4 \xb1",   "\xc5  \xbf", "\xc3\xa9",
                                     "\xff", "\xe2\x82", "\xef\xbc\xa1"};
  const auto text_of = [&](std::size_t symbols) {
    std::string text;
    while (TextToNums(text).size() < symbols) {
      for (int i = 0; i < 64; ++i) text += pieces[random() % std::size(pieces)];
    }
    // Cut back to exactly `symbols` symbols, then let non-symbols follow.
    while (TextToNums(text).size() > symbols) text.pop_back();
    return text + " -\xff";
  };
  const auto expected = [](const std::string& message, const std::string& key, int sign) {
    const std::vector<std::int64_t> m = TextToNums(message);
    const std::vector<std::int64_t> k = TextToNums(key);
    std::string result;
    for (std::size_t i = 0; i < m.size(); ++i) {
      if (sign > 0 && i != 0 && i % 5 == 0) result += ' ';
      result += NumToCharMap[((m[i] + sign * k[i]) % 36 + 36) % 36];
    }
    return result;
  };
  for (const std::size_t symbols : {1u, 3412u, 3413u, 3414u, 3415u, 4095u, 4096u, 4097u, 8193u}) {
    SCOPED_TRACE(symbols);
    const std::string message = text_of(symbols);
    ASSERT_EQ(TextToNums(message).size(), symbols);
    for (const std::size_t key_symbols : {symbols - 1, symbols, symbols + 3}) {
      SCOPED_TRACE(key_symbols);
      const std::string key = text_of(key_symbols);
      ASSERT_EQ(TextToNums(key).size(), key_symbols);
      const bool enough = key_symbols >= symbols;
      EXPECT_EQ(OTPEncrypt(message, key),
                enough ? expected(message, key, 1) : std::string(texts::kEncryptKeyTooShort));
      EXPECT_EQ(OTPDecrypt(message, key),
                enough ? expected(message, key, -1) : std::string(texts::kDecryptKeyTooShort));
    }
  }
}

}  // namespace
}  // namespace otpad

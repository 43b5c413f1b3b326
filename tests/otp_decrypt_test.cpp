// SPDX-License-Identifier: MIT
#include "otp_decrypt/otp_decrypt.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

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

}  // namespace
}  // namespace otpad

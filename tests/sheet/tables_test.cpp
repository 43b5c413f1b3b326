// SPDX-License-Identifier: MIT
#include "sheet/tables.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>

#include "otp_decrypt/otp_decrypt.h"
#include "otp_encrypt/otp_encrypt.h"
#include "pad_definitions/pad_definitions.h"

namespace otpad::sheet {
namespace {

// The alphabet written out, so that the tables are checked against something they were not
// computed from.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

TEST(DiceSymbol, IsABijectionFromTheThrowsOntoTheSymbols) {
  std::set<char> seen;
  for (int white = 1; white <= 6; ++white) {
    for (int black = 1; black <= 6; ++black) {
      const char symbol = DiceSymbol(white, black);
      EXPECT_NE(kAlphabet.find(symbol), std::string_view::npos) << white << "," << black;
      EXPECT_TRUE(seen.insert(symbol).second) << symbol << " comes from two throws";
    }
  }
  EXPECT_EQ(seen.size(), 36U);
  // Reading order: the white die picks the row of six, the black die the place in it.
  EXPECT_EQ(DiceSymbol(1, 1), 'A');
  EXPECT_EQ(DiceSymbol(1, 6), 'F');
  EXPECT_EQ(DiceSymbol(2, 1), 'G');
  EXPECT_EQ(DiceSymbol(5, 3), '0');
  EXPECT_EQ(DiceSymbol(6, 6), '9');
}

TEST(AdditionTable, AgreesWithOTPEncryptAndWithTheArithmeticForAllPairs) {
  const AdditionTable table = MakeAdditionTable();
  for (std::size_t m = 0; m < 36; ++m) {
    for (std::size_t k = 0; k < 36; ++k) {
      const std::string message(1, kAlphabet[m]);
      const std::string key(1, kAlphabet[k]);
      EXPECT_EQ(table[m][k], kAlphabet[(m + k) % 36]) << message << " + " << key;
      EXPECT_EQ(std::string(1, table[m][k]), OTPEncrypt(message, key)) << message << " + " << key;
    }
  }
  EXPECT_EQ(std::string_view(NumToCharMap.data(), NumToCharMap.size()), kAlphabet);
}

// Each step the form for encrypting shows, for every message and key symbol: the values, the
// sum, 36 taken away when it is 36 or more, and the symbol it ends on, which the program's own
// OTPEncrypt gives too.
TEST(EncryptByHand, TakesEveryStepOfTheFormAndAgreesWithOTPEncrypt) {
  const AdditionTable table = MakeAdditionTable();
  for (int m = 0; m < 36; ++m) {
    for (int k = 0; k < 36; ++k) {
      const char message = kAlphabet[static_cast<std::size_t>(m)];
      const char key = kAlphabet[static_cast<std::size_t>(k)];
      SCOPED_TRACE(::testing::Message() << message << " under " << key);
      const HandEncryption steps = EncryptByHand(message, key);
      EXPECT_EQ(steps.message, message);
      EXPECT_EQ(steps.message_value, m);
      EXPECT_EQ(steps.key, key);
      EXPECT_EQ(steps.key_value, k);
      EXPECT_EQ(steps.sum, m + k);
      EXPECT_EQ(steps.ciphertext_value, m + k < 36 ? m + k : m + k - 36);
      EXPECT_EQ(steps.ciphertext, kAlphabet[static_cast<std::size_t>(steps.ciphertext_value)]);
      EXPECT_EQ(std::string(1, steps.ciphertext),
                OTPEncrypt(std::string(1, message), std::string(1, key)));
      EXPECT_EQ(table.at(static_cast<std::size_t>(m)).at(static_cast<std::size_t>(k)),
                steps.ciphertext);
      // Decrypting it by hand gives the message symbol back.
      EXPECT_EQ(DecryptByHand(steps.ciphertext, key).message, message);
    }
  }
}

// Each step the form for decrypting shows, for every ciphertext and key symbol: the values, the
// difference, 36 added when it is below 0, and the symbol it ends on, which the program's own
// OTPDecrypt gives too.
TEST(DecryptByHand, TakesEveryStepOfTheFormAndAgreesWithOTPDecrypt) {
  const AdditionTable table = MakeAdditionTable();
  for (int c = 0; c < 36; ++c) {
    for (int k = 0; k < 36; ++k) {
      const char ciphertext = kAlphabet[static_cast<std::size_t>(c)];
      const char key = kAlphabet[static_cast<std::size_t>(k)];
      SCOPED_TRACE(::testing::Message() << ciphertext << " under " << key);
      const HandDecryption steps = DecryptByHand(ciphertext, key);
      EXPECT_EQ(steps.ciphertext, ciphertext);
      EXPECT_EQ(steps.ciphertext_value, c);
      EXPECT_EQ(steps.key, key);
      EXPECT_EQ(steps.key_value, k);
      EXPECT_EQ(steps.difference, c - k);
      EXPECT_EQ(steps.message_value, c >= k ? c - k : c - k + 36);
      EXPECT_EQ(steps.message, kAlphabet[static_cast<std::size_t>(steps.message_value)]);
      EXPECT_EQ(std::string(1, steps.message),
                OTPDecrypt(std::string(1, ciphertext), std::string(1, key)));
      // Encrypting the message symbol under the same key gives the ciphertext symbol back.
      EXPECT_EQ(
          table.at(static_cast<std::size_t>(steps.message_value)).at(static_cast<std::size_t>(k)),
          ciphertext);
    }
  }
}

}  // namespace
}  // namespace otpad::sheet

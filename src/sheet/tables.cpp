// SPDX-License-Identifier: MIT
#include "sheet/tables.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "otp_decrypt/otp_decrypt.h"
#include "otp_encrypt/otp_encrypt.h"
#include "pad_definitions/pad_definitions.h"

namespace otpad::sheet {

char DiceSymbol(int white, int black) {
  const int value = 6 * (white - 1) + (black - 1);
  return NumToCharMap.at(static_cast<std::size_t>(value));
}

AdditionTable MakeAdditionTable() {
  AdditionTable table{};
  for (std::size_t m = 0; m < NumToCharMap.size(); ++m) {
    for (std::size_t k = 0; k < NumToCharMap.size(); ++k) {
      // The printed table must agree with the program, so it is the program that fills it in.
      table.at(m).at(k) =
          OTPEncrypt(std::string(1, NumToCharMap.at(m)), std::string(1, NumToCharMap.at(k))).at(0);
    }
  }
  return table;
}

namespace {

int ValueOf(char symbol) {
  return static_cast<int>(std::find(NumToCharMap.begin(), NumToCharMap.end(), symbol) -
                          NumToCharMap.begin());
}

}  // namespace

HandEncryption EncryptByHand(char message, char key) {
  // As for decrypting: the steps are the arithmetic, the symbol it ends on is the program's.
  const char ciphertext = OTPEncrypt(std::string(1, message), std::string(1, key)).at(0);
  const int sum = ValueOf(message) + ValueOf(key);
  return {message, ValueOf(message), key, ValueOf(key), sum, ValueOf(ciphertext), ciphertext};
}

HandDecryption DecryptByHand(char ciphertext, char key) {
  // The form's steps are the arithmetic; the symbol it ends on is the program's.
  const char message = OTPDecrypt(std::string(1, ciphertext), std::string(1, key)).at(0);
  const int difference = ValueOf(ciphertext) - ValueOf(key);
  return {ciphertext, ValueOf(ciphertext), key,    ValueOf(key),
          difference, ValueOf(message),    message};
}

std::string InPadSymbols(std::string_view message) {
  std::string written;
  for (const char c : message) {
    if (c >= 'a' && c <= 'z') {
      written += static_cast<char>(c - 'a' + 'A');
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      written += c;
    } else if (c == '.') {
      written += 'X';
    }
  }
  return written;
}

}  // namespace otpad::sheet

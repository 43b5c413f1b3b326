// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace otpad::sheet {

// The symbol of a throw of two distinguishable dice, `white` and `black` each 1 to 6: the value
// 6 * (white - 1) + (black - 1), so the 36 throws give the 36 symbols, each exactly once.
char DiceSymbol(int white, int black);

// The addition table: the cell in row m, column k is the symbol of value m + k mod 36, as the
// program's own OTPEncrypt computes it for the message symbol m under the key symbol k.
using AdditionTable = std::array<std::array<char, 36>, 36>;
AdditionTable MakeAdditionTable();

// One symbol encrypted by hand, as the form for encrypting works it: the values of the message
// symbol and of the key symbol, their sum, 36 taken away when it is 36 or more, and the
// ciphertext symbol of that value, as the program's own OTPEncrypt computes it.
struct HandEncryption {
  char message;
  int message_value;
  char key;
  int key_value;
  int sum;
  int ciphertext_value;
  char ciphertext;
};
// `message` and `key` are symbols of the alphabet.
HandEncryption EncryptByHand(char message, char key);

// One symbol decrypted by hand, as the form for decrypting works it: the values of the
// ciphertext symbol and of the key symbol, their difference, 36 added to it when it is below 0,
// and the message symbol of that value, as the program's own OTPDecrypt computes it.
struct HandDecryption {
  char ciphertext;
  int ciphertext_value;
  char key;
  int key_value;
  int difference;
  int message_value;
  char message;
};
// `ciphertext` and `key` are symbols of the alphabet.
HandDecryption DecryptByHand(char ciphertext, char key);

// A message in English as the rule of the forms has it written in the pad's symbols: letters in
// capitals, digits as they are, each full stop as X, and everything else (spaces, other signs,
// what is not ASCII) left out. "Go north." is GONORTHX.
std::string InPadSymbols(std::string_view message);

}  // namespace otpad::sheet

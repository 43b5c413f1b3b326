// SPDX-License-Identifier: MIT
// Writes docs/addition-table.txt, the table for checking otpad by hand:
//   build/test/tests/distribution/gen_addition_table > docs/addition-table.txt
// Every cell is what OTPEncrypt itself makes of the row's symbol under the column's key symbol,
// so the printed table cannot disagree with the program.

#include <cstddef>
#include <iostream>
#include <string>

#include "otp_encrypt/otp_encrypt.h"
#include "pad_definitions/pad_definitions.h"

namespace {

using otpad::NumToCharMap;

constexpr std::size_t kSymbols = NumToCharMap.size();
constexpr std::size_t kValuesPerLine = 12;
constexpr std::size_t kRowsPerBand = 6;  // a printed table is easier to follow in bands

std::string HeaderLine() {
  std::string line = "  + |";
  for (char symbol : NumToCharMap) {
    line += ' ';
    line += symbol;
  }
  return line + "\n";
}

}  // namespace

int main() {
  std::string out =
      "otpad addition table: ciphertext = message + key (mod 36)\n"
      "\n"
      "Encrypt: take the row of the message symbol and the column of the key symbol;\n"
      "         the cell is the ciphertext symbol.\n"
      "Decrypt: go down the column of the key symbol to the ciphertext symbol;\n"
      "         the label of its row is the message symbol.\n"
      "\n"
      "Or by the values: add them, and take 36 away when the sum is 36 or more;\n"
      "to decrypt, subtract, and add 36 when the difference is below 0.\n"
      "\n";
  for (std::size_t value = 0; value < kSymbols; ++value) {
    if (value % kValuesPerLine == 0) out += "  ";
    std::string entry = std::string(1, NumToCharMap[value]) + "=" + std::to_string(value);
    if (value % kValuesPerLine == kValuesPerLine - 1) {
      out += entry + "\n";
    } else {
      out += entry + std::string(6 - entry.size(), ' ');
    }
  }
  out += "\n" + HeaderLine() + "  --+" + std::string(2 * kSymbols, '-') + "\n";
  for (std::size_t row = 0; row < kSymbols; ++row) {
    if (row > 0 && row % kRowsPerBand == 0) out += "    |\n";
    out += "  " + std::string(1, NumToCharMap[row]) + " |";
    for (char key : NumToCharMap) {
      out += ' ';
      out += otpad::OTPEncrypt(std::string(1, NumToCharMap[row]), std::string(1, key));
    }
    out += "\n";
  }
  out += "  --+" + std::string(2 * kSymbols, '-') + "\n" + HeaderLine();
  std::cout << out;
  return std::cout.good() ? 0 : 1;
}

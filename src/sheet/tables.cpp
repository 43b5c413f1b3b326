// SPDX-License-Identifier: MIT
#include "sheet/tables.h"

#include <cstddef>
#include <string>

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

}  // namespace otpad::sheet

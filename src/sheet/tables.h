// SPDX-License-Identifier: MIT
#pragma once

#include <array>

namespace otpad::sheet {

// The symbol of a throw of two distinguishable dice, `white` and `black` each 1 to 6: the value
// 6 * (white - 1) + (black - 1), so the 36 throws give the 36 symbols, each exactly once.
char DiceSymbol(int white, int black);

// The addition table: the cell in row m, column k is the symbol of value m + k mod 36, as the
// program's own OTPEncrypt computes it for the message symbol m under the key symbol k.
using AdditionTable = std::array<std::array<char, 36>, 36>;
AdditionTable MakeAdditionTable();

}  // namespace otpad::sheet

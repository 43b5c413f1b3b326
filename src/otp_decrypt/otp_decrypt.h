// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace otpad {

// Subtracts each key symbol from the message symbol at the same position, mod 36, and returns
// the symbols run together. Both texts are read as TextToNums reads them. A key with fewer
// symbols than the message gives kDecryptKeyTooShort (texts.h) instead.
std::string OTPDecrypt(std::string_view message, std::string_view key);

}  // namespace otpad

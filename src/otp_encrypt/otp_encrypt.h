// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace otpad {

// Adds each message symbol to the key symbol at the same position, mod 36, and returns the
// result in groups of five separated by single spaces. Both texts are read as TextToNums reads
// them. A key with fewer symbols than the message gives kEncryptKeyTooShort (texts.h) instead.
std::string OTPEncrypt(std::string_view message, std::string_view key);

}  // namespace otpad

// SPDX-License-Identifier: MIT
#include "otp_encrypt/otp_encrypt.h"

#include <array>

#include "pad_definitions/pad_definitions.h"
#include "texts.h"

namespace otpad {

std::string OTPEncrypt(std::string_view message, std::string_view key) {
  // The two texts are read side by side, symbol by symbol, with nothing but the result stored.
  std::size_t in_message = 0;
  std::size_t in_key = 0;
  std::string encryptedmessage;
  // At most a symbol a byte and a space after every five: reserved memory that is not written
  // is never touched.
  encryptedmessage.reserve(message.size() + message.size() / 5);
  // The result is put together a block at a time on the stack, and appended as a whole.
  std::array<char, 512> block;
  std::size_t used = 0;
  int in_group = 0;
  for (int m = NextSymbol(message, in_message); m >= 0; m = NextSymbol(message, in_message)) {
    const int k = NextSymbol(key, in_key);
    if (k < 0) return std::string(texts::kEncryptKeyTooShort);
    if (in_group == 5) {
      block[used++] = ' ';
      in_group = 0;
    }
    ++in_group;
    const int sum = m + k;
    block[used++] = NumToCharMap[sum >= 36 ? sum - 36 : sum];
    if (used >= block.size() - 1) {
      encryptedmessage.append(block.data(), used);
      used = 0;
    }
  }
  encryptedmessage.append(block.data(), used);
  return encryptedmessage;
}

}  // namespace otpad

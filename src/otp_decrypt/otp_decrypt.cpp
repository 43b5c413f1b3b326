// SPDX-License-Identifier: MIT
#include "otp_decrypt/otp_decrypt.h"

#include <array>

#include "pad_definitions/pad_definitions.h"
#include "texts.h"

namespace otpad {

std::string OTPDecrypt(std::string_view message, std::string_view key) {
  // The two texts are read side by side, symbol by symbol, with nothing but the result stored.
  std::size_t in_message = 0;
  std::size_t in_key = 0;
  std::string decryptedmessage;
  // At most a symbol a byte: reserved memory that is not written is never touched.
  decryptedmessage.reserve(message.size());
  // The result is put together a block at a time on the stack, and appended as a whole.
  std::array<char, 512> block;
  std::size_t used = 0;
  for (int m = NextSymbol(message, in_message); m >= 0; m = NextSymbol(message, in_message)) {
    const int k = NextSymbol(key, in_key);
    if (k < 0) return std::string(texts::kDecryptKeyTooShort);
    const int difference = m - k;
    block[used++] = NumToCharMap[difference < 0 ? difference + 36 : difference];
    if (used == block.size()) {
      decryptedmessage.append(block.data(), used);
      used = 0;
    }
  }
  decryptedmessage.append(block.data(), used);
  return decryptedmessage;
}

}  // namespace otpad

#include "otp_decrypt/otp_decrypt.h"

#include <cstdint>
#include <vector>

#include "pad_definitions/pad_definitions.h"
#include "texts.h"

namespace otpad {

std::string OTPDecrypt(std::string_view message, std::string_view key) {
  const std::vector<std::int64_t> messagesplitint = TextToNums(message);
  const std::vector<std::int64_t> keysplitint = TextToNums(key);
  if (keysplitint.size() < messagesplitint.size()) return std::string(texts::kDecryptKeyTooShort);

  std::string decryptedmessage;
  decryptedmessage.reserve(messagesplitint.size());
  for (std::size_t pos = 0; pos < messagesplitint.size(); ++pos) {
    // The difference lies in -35..35; C++'s % truncates toward zero, so bring it back to 0..35.
    const std::int64_t difference = messagesplitint[pos] - keysplitint[pos];
    decryptedmessage += NumToCharMap[((difference % 36) + 36) % 36];
  }
  return decryptedmessage;
}

}  // namespace otpad

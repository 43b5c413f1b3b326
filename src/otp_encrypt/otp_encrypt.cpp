#include "otp_encrypt/otp_encrypt.h"

#include <cstdint>
#include <vector>

#include "pad_definitions/pad_definitions.h"
#include "texts.h"

namespace otpad {

std::string OTPEncrypt(std::string_view message, std::string_view key) {
  const std::vector<std::int64_t> messagesplitint = TextToNums(message);
  const std::vector<std::int64_t> keysplitint = TextToNums(key);
  if (keysplitint.size() < messagesplitint.size()) return std::string(texts::kEncryptKeyTooShort);

  const std::size_t n = messagesplitint.size();
  std::string encryptedmessage;
  encryptedmessage.reserve(n + n / 5);
  for (std::size_t pos = 0; pos < n; ++pos) {
    if (pos != 0 && pos % 5 == 0) encryptedmessage += ' ';
    encryptedmessage += NumToCharMap[(messagesplitint[pos] + keysplitint[pos]) % 36];
  }
  return encryptedmessage;
}

}  // namespace otpad

// SPDX-License-Identifier: MIT
// OTPEncrypt and OTPDecrypt on every message and key. The input is the message, a NUL byte and
// the key; without a NUL the input is its own key. When the key reads as at least as many symbols
// as the message, encryption never answers "KEY TOO SHORT", lays the sums out in groups of five,
// and decrypting its output with the same key gives the message's symbols run together; with a
// shorter key both operations answer with their fixed texts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "otp_decrypt/otp_decrypt.h"
#include "otp_encrypt/otp_encrypt.h"
#include "pad_definitions/pad_definitions.h"
#include "texts.h"

namespace {

char Symbol(std::int64_t value) { return otpad::NumToCharMap[static_cast<std::size_t>(value)]; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view message = input;
  std::string_view key = input;
  if (const std::size_t nul = input.find('\0'); nul != std::string_view::npos) {
    message = input.substr(0, nul);
    key = input.substr(nul + 1);
  }
  const std::vector<std::int64_t> m = otpad::TextToNums(message);
  const std::vector<std::int64_t> k = otpad::TextToNums(key);

  std::string message_symbols;
  for (const std::int64_t v : m) message_symbols += Symbol(v);

  const std::string ciphertext = otpad::OTPEncrypt(message, key);
  const std::string plaintext = otpad::OTPDecrypt(message, key);
  if (k.size() < m.size()) {
    CHECK_BYTES_EQ(ciphertext, otpad::texts::kEncryptKeyTooShort,
                   "input " + otpad::fuzz::Escaped(input));
    CHECK_BYTES_EQ(plaintext, otpad::texts::kDecryptKeyTooShort,
                   "input " + otpad::fuzz::Escaped(input));
    return 0;
  }

  // The ciphertext, built here the slow way: symbol by symbol, a space before every fifth.
  std::string expected_ciphertext;
  std::string expected_plaintext;
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (i > 0 && i % 5 == 0) expected_ciphertext += ' ';
    expected_ciphertext += Symbol((m[i] + k[i]) % 36);
    expected_plaintext += Symbol((m[i] + 36 - k[i]) % 36);
  }
  CHECK_BYTES_EQ(ciphertext, expected_ciphertext, "input " + otpad::fuzz::Escaped(input));
  CHECK_BYTES_EQ(plaintext, expected_plaintext, "input " + otpad::fuzz::Escaped(input));

  // Round trips both ways, through the printed forms.
  CHECK_BYTES_EQ(otpad::OTPDecrypt(ciphertext, key), message_symbols,
                 "input " + otpad::fuzz::Escaped(input));
  std::string grouped_message;
  for (std::size_t i = 0; i < message_symbols.size(); ++i) {
    if (i > 0 && i % 5 == 0) grouped_message += ' ';
    grouped_message += message_symbols[i];
  }
  CHECK_BYTES_EQ(otpad::OTPEncrypt(plaintext, key), grouped_message,
                 "input " + otpad::fuzz::Escaped(input));
  return 0;
}

// otpad: one-time pads over the alphabet A-Z0-9 that a person can check by hand.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "exit_status.h"
#include "otp_decrypt/otp_decrypt.h"
#include "otp_encrypt/otp_encrypt.h"
#include "otp_generate/otp_gen.h"
#include "platform/flags.h"
#include "platform/output.h"
#include "texts.h"

namespace otpad {
namespace {

enum Option { kGenerate, kChunks, kEncrypt, kDecrypt, kKey };

constexpr std::array<flags::Spec, 5> kOptions = {{
    {"generate", flags::Kind::kBool, "false", texts::kHelpGenerate},
    {"chunks", flags::Kind::kInt, "200", texts::kHelpChunks},
    {"encrypt", flags::Kind::kString, "", texts::kHelpEncrypt},
    {"decrypt", flags::Kind::kString, "", texts::kHelpDecrypt},
    {"key", flags::Kind::kString, "", texts::kHelpKey},
}};

// Messages to standard error: a failure to write them has nowhere to be reported.
void WriteError(std::string_view text) { WriteAll(STDERR_FILENO, {text}); }

// Writes a result to standard output as one write. A closed pipe ends the process by SIGPIPE
// before this returns; any other failure is reported, so that a lost pad is never a success.
ExitStatus PrintResult(std::initializer_list<std::string_view> pieces, ExitStatus status) {
  if (int error = WriteAll(STDOUT_FILENO, pieces); error != 0) {
    WriteError(std::string(texts::kProgramPrefix) + std::string(texts::kWriteFailed) +
               ErrorText(error) + "\n");
    return kExitFailure;
  }
  return status;
}

ExitStatus GenerateMode(std::int64_t genpadchunks) {
  const std::string count = std::to_string(genpadchunks);
  // Finding the limit means reading the machine's memory figures. The usual pads are far below
  // anything a machine can hold, so only large counts pay for asking.
  constexpr std::int64_t kChunksThatAlwaysFit = 1'000'000;  // 6 MB of pad text
  if (genpadchunks > kChunksThatAlwaysFit) {
    if (const std::int64_t limit = MaxPadChunks(); genpadchunks > limit) {
      WriteError(std::string(texts::kProgramPrefix) + count + std::string(texts::kChunksTooLarge) +
                 std::to_string(limit) + "\n");
      return kExitUsage;
    }
  }
  std::string pad;
  try {
    pad = GenerateOTP(genpadchunks);
  } catch (const std::bad_alloc&) {
    WriteError(std::string(texts::kProgramPrefix) + std::string(texts::kChunksNoMemory) + count +
               " chunks\n");
    return kExitUsage;
  }
  return PrintResult({pad, "\n"}, kExitSuccess);
}

ExitStatus EncryptMode(std::string_view encryptmessage, std::string_view otpkey) {
  if (!otpkey.empty()) {
    const std::string ciphertext = OTPEncrypt(encryptmessage, otpkey);
    return PrintResult({ciphertext, "\n"},
                       ciphertext == texts::kEncryptKeyTooShort ? kExitFailure : kExitSuccess);
  }
  // A pad just long enough: one symbol for every byte of the message but its spaces.
  const auto spaces = std::count(encryptmessage.begin(), encryptmessage.end(), ' ');
  const auto message_bytes = static_cast<std::int64_t>(encryptmessage.size()) - spaces;
  const double lenofmessage = std::ceil(static_cast<double>(message_bytes) / 5.0);
  const std::string generated_key = GenerateOTP(static_cast<std::int64_t>(lenofmessage));
  const std::string ciphertext = OTPEncrypt(encryptmessage, generated_key);
  return PrintResult(
      {texts::kGeneratedKeyAnnouncement, "\n", generated_key, "\n\n", ciphertext, "\n"},
      kExitSuccess);
}

ExitStatus DecryptMode(std::string_view decryptmessage, std::string_view otpkey) {
  if (otpkey.empty()) return PrintResult({texts::kPleaseSupplyKey, "\n"}, kExitFailure);
  const std::string plaintext = OTPDecrypt(decryptmessage, otpkey);
  return PrintResult({plaintext, "\n"},
                     plaintext == texts::kDecryptKeyTooShort ? kExitFailure : kExitSuccess);
}

}  // namespace

// Everything main does: parses argv, runs one mode and returns the exit status. The fuzz target
// for the whole command line calls it in-process, so it must not end the process itself.
ExitStatus RunCommandLine(int argc, char** argv) {
  const std::string_view program = argc > 0 ? argv[0] : texts::kDefaultProgramName;
  const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
  const flags::ParseResult parsed = flags::Parse(kOptions, args, program, WriteError);
  if (parsed.outcome == flags::Outcome::kHelp) return kExitSuccess;
  if (parsed.outcome == flags::Outcome::kRejected) return kExitUsage;

  const bool genpad = parsed.values[kGenerate].boolean;
  const std::int64_t genpadchunks = parsed.values[kChunks].integer;
  const std::string& encryptmessage = parsed.values[kEncrypt].text;
  const std::string& decryptmessage = parsed.values[kDecrypt].text;
  const std::string& otpkey = parsed.values[kKey].text;

  if (genpad) return GenerateMode(genpadchunks);
  if (!encryptmessage.empty()) return EncryptMode(encryptmessage, otpkey);
  if (!decryptmessage.empty()) return DecryptMode(decryptmessage, otpkey);
  flags::WriteOptionList(kOptions, WriteError);
  return kExitSuccess;
}

}  // namespace otpad

#ifndef OTPAD_FUZZING
int main(int argc, char** argv) { return otpad::RunCommandLine(argc, argv); }
#endif

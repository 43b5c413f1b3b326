// SPDX-License-Identifier: MIT
// otpad: one-time pads over the alphabet A-Z0-9 that a person can check by hand.

#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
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

enum Option { kGenerate, kChunks, kEncrypt, kDecrypt, kKey, kOptionCount };

constexpr std::array<flags::Spec, kOptionCount> kOptions = {{
    {"generate", flags::Kind::kBool, "false", texts::kHelpGenerate},
    {"chunks", flags::Kind::kInt, "200", texts::kHelpChunks},
    {"encrypt", flags::Kind::kString, "", texts::kHelpEncrypt},
    {"decrypt", flags::Kind::kString, "", texts::kHelpDecrypt},
    {"key", flags::Kind::kString, "", texts::kHelpKey},
}};
// The values are read by these indexes, so each must name its own row.
static_assert(kOptions[kGenerate].name == "generate" && kOptions[kChunks].name == "chunks" &&
              kOptions[kEncrypt].name == "encrypt" && kOptions[kDecrypt].name == "decrypt" &&
              kOptions[kKey].name == "key");

// Messages to standard error: a failure to write them has nowhere to be reported.
void WriteError(std::string_view text) { WriteAll(STDERR_FILENO, {text}); }

// The text of a count without allocating: an out-of-memory report must not need memory.
struct CountText {
  explicit CountText(std::int64_t count) {
    length = static_cast<std::size_t>(std::to_chars(digits.begin(), digits.end(), count).ptr -
                                      digits.begin());
  }
  std::string_view view() const { return {digits.data(), length}; }
  std::array<char, 24> digits{};
  std::size_t length = 0;
};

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

// What limits the memory, as the refusal of too large a pad names it.
std::string_view BoundText(MemoryBound bound) {
  switch (bound) {
    case MemoryBound::kPhysical:
      return texts::kBoundPhysical;
    case MemoryBound::kAvailable:
      return texts::kBoundAvailable;
    case MemoryBound::kCgroup:
      return texts::kBoundCgroup;
    case MemoryBound::kAddressSpace:
      return texts::kBoundAddressSpace;
    case MemoryBound::kDataSize:
      return texts::kBoundDataSize;
    case MemoryBound::kAssumed:
      break;
  }
  return texts::kBoundAssumed;
}

ExitStatus GenerateMode(std::int64_t genpadchunks) {
  const CountText count(genpadchunks);
  // Finding the limit means reading memory figures, which costs more the more of them: only large
  // counts pay for them all (PadLimitFor).
  if (const std::optional<PadLimit> limit = PadLimitFor(genpadchunks);
      limit && genpadchunks > limit->chunks) {
    WriteAll(STDERR_FILENO,
             {texts::kProgramPrefix, count.view(), texts::kChunksTooLarge, BoundText(limit->bound),
              texts::kChunksLimit, CountText(limit->chunks).view(), "\n"});
    return kExitUsage;
  }
  PadText pad;
  const auto no_memory = [&count] {
    WriteAll(STDERR_FILENO,
             {texts::kProgramPrefix, texts::kChunksNoMemory, count.view(), " chunks\n"});
    return kExitUsage;
  };
  try {
    pad = GeneratePad(genpadchunks);
  } catch (const std::bad_alloc&) {
    return no_memory();
  } catch (const std::length_error&) {
    return no_memory();
  }
  return PrintResult({pad.text(), "\n"}, kExitSuccess);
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
  const PadText generated_key = GeneratePad(static_cast<std::int64_t>(lenofmessage));
  const std::string ciphertext = OTPEncrypt(encryptmessage, generated_key.text());
  return PrintResult(
      {texts::kGeneratedKeyAnnouncement, "\n", generated_key.text(), "\n\n", ciphertext, "\n"},
      kExitSuccess);
}

ExitStatus DecryptMode(std::string_view decryptmessage, std::string_view otpkey) {
  if (otpkey.empty()) return PrintResult({texts::kPleaseSupplyKey, "\n"}, kExitFailure);
  const std::string plaintext = OTPDecrypt(decryptmessage, otpkey);
  return PrintResult({plaintext, "\n"},
                     plaintext == texts::kDecryptKeyTooShort ? kExitFailure : kExitSuccess);
}

ExitStatus Run(int argc, char** argv) {
  const std::string_view program = argc > 0 ? argv[0] : texts::kDefaultProgramName;
  const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
  const flags::ParseResult parsed = flags::Parse(kOptions, args, program, WriteError);
  if (parsed.outcome == flags::Outcome::kHelp) return kExitSuccess;
  if (parsed.outcome == flags::Outcome::kRejected) return kExitUsage;

  const bool genpad = parsed.values[kGenerate].boolean;
  const std::int64_t genpadchunks = parsed.values[kChunks].integer;
  const std::string_view encryptmessage = parsed.values[kEncrypt].text;
  const std::string_view decryptmessage = parsed.values[kDecrypt].text;
  const std::string_view otpkey = parsed.values[kKey].text;

  if (genpad) return GenerateMode(genpadchunks);
  try {
    if (!encryptmessage.empty()) return EncryptMode(encryptmessage, otpkey);
    if (!decryptmessage.empty()) return DecryptMode(decryptmessage, otpkey);
  } catch (const std::bad_alloc&) {
    WriteAll(STDERR_FILENO,
             {texts::kProgramPrefix,
              encryptmessage.empty() ? texts::kDecryptNoMemory : texts::kEncryptNoMemory, "\n"});
    return kExitUsage;
  }
  flags::WriteOptionList(kOptions, WriteError);
  return kExitSuccess;
}

}  // namespace

// Everything main does: parses argv, runs one mode and returns the exit status. The fuzz target
// for the whole command line calls it in-process, so it must not end the process itself. Memory
// running out anywhere ends the run with one line and status 2, never with a partial result.
ExitStatus RunCommandLine(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    WriteAll(STDERR_FILENO, {texts::kProgramPrefix, texts::kNoMemory, "\n"});
    return kExitUsage;
  }
}

}  // namespace otpad

// The version, for `strings otpad` and bug reports: the option set has no place to print it.
// Nothing reads it, so `used` keeps it; a section of its own survives stripping and the removal
// of .comment, and `readelf -p .otpad.version` finds it.
[[gnu::used, gnu::section(".otpad.version")]] constexpr char kOtpadVersion[] = OTPAD_VERSION_TEXT;

#ifndef OTPAD_FUZZING
int main(int argc, char** argv) {
  // Messages and keys live in this process's memory: no core file is to hold them, and no other
  // process of the same user is to read them (ptrace, /proc/<pid>/mem).
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  return otpad::RunCommandLine(argc, argv);
}
#endif

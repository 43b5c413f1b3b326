// SPDX-License-Identifier: MIT
// The whole program, in-process: an argument vector from the fuzz input goes through parsing and
// dispatch to the modes, with standard output and standard error captured in memfds and the
// kernel's random source replaced by bytes from the input.
//
// Input: byte 0 holds the argument count in its low four bits; then that many arguments, each
// ended by a NUL byte (the last one may run to the end of the input instead); whatever follows is
// the random source, continued by 0xFF bytes once it runs out. argv[0] is "prog", except that bit
// 4 of byte 0 asks for an empty argument vector (argc 0) and no arguments are read.
//
// What each run must show:
//  - standard output holds either nothing or one result followed by exactly one line feed, and
//    nothing is written to both streams;
//  - a rejected command line exits 2 with standard output empty, whatever came before the bad
//    option; a help request exits 0 with the usage text alone on standard error;
//  - otherwise exactly one mode ran, the first of generate, encrypt, decrypt and no action whose
//    option was given, and its output is what the engine's functions give for the values the
//    parser read (the same parser, run here on the same arguments, supplies those values);
//  - a generated pad is in the pad layout and is the one the random bytes make;
//  - an encryption without a key always succeeds and decrypts back with the printed pad.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exit_status.h"
#include "fuzz_check.h"
#include "otp_decrypt/otp_decrypt.h"
#include "otp_encrypt/otp_encrypt.h"
#include "otp_generate/otp_gen.h"
#include "pad_definitions/pad_definitions.h"
#include "platform/flags.h"
#include "platform/secure_random.h"
#include "texts.h"

namespace otpad {
ExitStatus RunCommandLine(int argc, char** argv);
}  // namespace otpad

namespace {

using otpad::fuzz::Escaped;
using otpad::fuzz::TakeArguments;
namespace flags = otpad::flags;
namespace texts = otpad::texts;

// The program's option table, restated: a change in main's table shows up here as a finding.
constexpr std::array<flags::Spec, 5> kOptions = {{
    {"generate", flags::Kind::kBool, "false", texts::kHelpGenerate},
    {"chunks", flags::Kind::kInt, "200", texts::kHelpChunks},
    {"encrypt", flags::Kind::kString, "", texts::kHelpEncrypt},
    {"decrypt", flags::Kind::kString, "", texts::kHelpDecrypt},
    {"key", flags::Kind::kString, "", texts::kHelpKey},
}};
enum Option { kGenerate, kChunks, kEncrypt, kDecrypt, kKey };

// Larger pads only cost time; their layout is the same.
constexpr std::int64_t kMaxChunks = 5000;

// A key too short and a missing key are reported with this status (see the README).
constexpr int kNoResultStatus = otpad::kExitFailure;

// Random bytes taken from the input, then 0xFF, which the draw always accepts.
class InputRandom {
 public:
  explicit InputRandom(std::string_view bytes) : bytes_(bytes) {}
  void Fill(std::span<std::uint8_t> out) {
    for (std::uint8_t& byte : out) {
      byte = pos_ < bytes_.size() ? static_cast<std::uint8_t>(bytes_[pos_++]) : 0xFF;
    }
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

int stdout_memfd = -1;
int stderr_memfd = -1;

int NewMemfd(const char* name) {
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) std::abort();
  return fd;
}

// Everything written to `fd` since it was last emptied; empties it again.
std::string TakeContents(int fd) {
  std::string contents;
  char buffer[65536];
  for (off_t offset = 0;;) {
    const ssize_t n = pread(fd, buffer, sizeof buffer, offset);
    if (n < 0) std::abort();
    if (n == 0) break;
    contents.append(buffer, static_cast<std::size_t>(n));
    offset += n;
  }
  if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) std::abort();
  return contents;
}

std::string Describe(const std::vector<std::string>& args) {
  std::string text = "arguments:";
  for (const std::string& arg : args) text += " " + Escaped(arg);
  return text;
}

// The pad layout: five symbols and a separator per chunk, a newline after every tenth chunk.
bool IsPadText(std::string_view pad, std::int64_t chunks) {
  if (pad.size() != static_cast<std::size_t>(chunks > 0 ? chunks * 6 : 0)) return false;
  for (std::size_t i = 0; i < pad.size(); ++i) {
    const char c = pad[i];
    if (i % 6 == 5) {
      if (c != ((i / 6 + 1) % 10 == 0 ? '\n' : ' ')) return false;
    } else if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
      return false;
    }
  }
  return true;
}

std::string SymbolsOf(std::string_view text) {
  std::string symbols;
  for (const std::int64_t v : otpad::TextToNums(text)) {
    symbols += otpad::NumToCharMap[static_cast<std::size_t>(v)];
  }
  return symbols;
}

std::string Pad(std::int64_t chunks, std::string_view random) {
  InputRandom source(random);
  return otpad::GenerateOTPFrom(chunks,
                                [&source](std::span<std::uint8_t> out) { source.Fill(out); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The program writes to fds 1 and 2 itself. With -close_fd_mask=3 libFuzzer and the sanitizers
  // report on a copy of standard error, which leaves both fds free to point at the memfds.
  static std::vector<char*> args(*argv, *argv + *argc);
  static char close_fds[] = "-close_fd_mask=3";
  args.insert(args.begin() + 1, close_fds);
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size() - 1);
  *argv = args.data();

  otpad::fuzz::report_fd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  stdout_memfd = NewMemfd("stdout");
  stderr_memfd = NewMemfd("stderr");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty()) return 0;
  const auto mode_byte = static_cast<unsigned char>(input.front());
  const bool no_argv = (mode_byte & 0x10) != 0;
  const std::size_t count = no_argv ? 0 : mode_byte & 0x0F;
  input.remove_prefix(1);
  const std::vector<std::string> args = TakeArguments(input, count);
  const std::string_view random = input;
  const std::string context = Describe(args);

  // The values the program will work with, from the same parser and option table.
  std::string parser_output;
  const std::vector<std::string_view> arg_views(args.begin(), args.end());
  const flags::ParseResult parsed = flags::Parse(
      kOptions, arg_views, "prog", [&](std::string_view text) { parser_output += text; });
  const std::vector<flags::Value>& values = parsed.values;
  if (parsed.outcome == flags::Outcome::kOk && values[kGenerate].boolean &&
      values[kChunks].integer > kMaxChunks) {
    return 0;
  }

  std::vector<std::string> argv_storage;
  if (!no_argv) argv_storage.emplace_back("prog");
  argv_storage.insert(argv_storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_storage) argv.push_back(arg.data());
  argv.push_back(nullptr);

  InputRandom source(random);
  otpad::testOnlySetRandomFill([&source](std::span<std::uint8_t> out) { source.Fill(out); });
  if (dup2(stdout_memfd, STDOUT_FILENO) < 0 || dup2(stderr_memfd, STDERR_FILENO) < 0) std::abort();
  const int status = otpad::RunCommandLine(static_cast<int>(argv.size() - 1), argv.data());
  otpad::testOnlySetRandomFill(nullptr);
  const std::string out = TakeContents(stdout_memfd);
  const std::string err = TakeContents(stderr_memfd);

  // What holds for every run, whatever the mode.
  CHECK(status == 0 || status == 1 || status == 2,
        "status " + std::to_string(status) + "; " + context);
  CHECK(out.empty() || err.empty(), "both streams written; " + context);
  CHECK(out.empty() || out.back() == '\n', "output without a final line feed; " + context);
  if (status == 2) CHECK(out.empty(), "status 2 with output; " + context);

  int want_status = otpad::kExitSuccess;
  std::string want_out;
  std::string want_err;
  switch (parsed.outcome) {
    case flags::Outcome::kHelp:
      want_err = parser_output;
      CHECK(want_err.starts_with("Usage of prog:\n"), "help without the usage header; " + context);
      break;
    case flags::Outcome::kRejected:
      want_status = otpad::kExitUsage;
      want_err = parser_output;
      break;
    case flags::Outcome::kOk: {
      const std::string_view message = values[kEncrypt].text;
      const std::string_view ciphertext = values[kDecrypt].text;
      const std::string_view key = values[kKey].text;
      if (values[kGenerate].boolean) {
        const std::int64_t chunks = values[kChunks].integer;
        want_out = Pad(chunks, random) + "\n";
        CHECK(
            IsPadText(std::string_view(out).substr(0, out.size() - 1), chunks),
            "not a pad of " + std::to_string(chunks) + " chunks: " + Escaped(out) + "; " + context);
      } else if (!message.empty() && !key.empty()) {
        const std::string result = otpad::OTPEncrypt(message, key);
        want_out = result + "\n";
        if (result == texts::kEncryptKeyTooShort) want_status = kNoResultStatus;
      } else if (!message.empty()) {
        // A pad of one symbol per byte of the message but its spaces, rounded up to a chunk.
        std::int64_t bytes = 0;
        for (const char c : message) bytes += c != ' ';
        const std::string pad = Pad((bytes + 4) / 5, random);
        const std::string result = otpad::OTPEncrypt(message, pad);
        CHECK(result != texts::kEncryptKeyTooShort, "generated key too short; " + context);
        CHECK_BYTES_EQ(otpad::OTPDecrypt(result, pad), SymbolsOf(message), context);
        want_out =
            std::string(texts::kGeneratedKeyAnnouncement) + "\n" + pad + "\n\n" + result + "\n";
      } else if (!ciphertext.empty() && key.empty()) {
        want_out = std::string(texts::kPleaseSupplyKey) + "\n";
        want_status = kNoResultStatus;
      } else if (!ciphertext.empty()) {
        const std::string result = otpad::OTPDecrypt(ciphertext, key);
        want_out = result + "\n";
        if (result == texts::kDecryptKeyTooShort) want_status = kNoResultStatus;
      } else {
        flags::WriteOptionList(kOptions, [&](std::string_view text) { want_err += text; });
      }
      break;
    }
  }
  CHECK(status == want_status, "status " + std::to_string(status) + ", want " +
                                   std::to_string(want_status) + "; " + context);
  CHECK_BYTES_EQ(out, want_out, context);
  CHECK_BYTES_EQ(err, want_err, context);
  return 0;
}

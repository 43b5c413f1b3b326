// SPDX-License-Identifier: MIT
#pragma once

// Property checks for the fuzz targets. A failed check prints what was expected and what came
// out, then aborts, which libFuzzer reports as a crash and saves the input for.

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace otpad::fuzz {

// Where failed checks are reported. The command-line target points standard error at a memfd
// while the program runs, so it sends reports to a copy of the real standard error instead.
inline int report_fd = STDERR_FILENO;

// Printable form of a byte string for a report: C-style escapes for everything but ASCII.
inline std::string Escaped(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\' || byte == '"') {
      out += '\\';
      out += c;
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out + "\"";
}

[[noreturn]] inline void Fail(const char* file, int line, const char* condition,
                              const std::string& detail) {
  std::string report = std::string(file) + ":" + std::to_string(line) +
                       ": check failed: " + condition + "\n" + detail + "\n";
  std::string_view rest = report;
  while (!rest.empty()) {
    const ssize_t n = write(report_fd, rest.data(), rest.size());
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  std::abort();
}

// The first `count` NUL-terminated arguments at the front of `input` (fewer where it ends first),
// taken off it: how the targets that run a command line read theirs from the fuzzer's bytes.
inline std::vector<std::string> TakeArguments(std::string_view& input, std::size_t count) {
  std::vector<std::string> args;
  while (args.size() < count && !input.empty()) {
    const std::size_t end = input.find('\0');
    args.emplace_back(input.substr(0, end));
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  }
  return args;
}

}  // namespace otpad::fuzz

// CHECK(condition, detail): `detail` is any expression convertible to std::string, evaluated only
// when the check fails.
#define CHECK(condition, detail)                                                     \
  do {                                                                               \
    if (!(condition)) ::otpad::fuzz::Fail(__FILE__, __LINE__, #condition, (detail)); \
  } while (false)

// CHECK_BYTES_EQ(actual, expected, detail) for two byte strings (or anything convertible to
// std::string_view); `detail` as for CHECK.
#define CHECK_BYTES_EQ(actual, expected, detail)                                           \
  do {                                                                                     \
    const auto& check_actual_ = (actual);                                                  \
    const auto& check_expected_ = (expected);                                              \
    if (std::string_view(check_actual_) != std::string_view(check_expected_)) {            \
      ::otpad::fuzz::Fail(__FILE__, __LINE__, #actual " == " #expected,                    \
                          "  actual:   " + ::otpad::fuzz::Escaped(check_actual_) +         \
                              "\n  expected: " + ::otpad::fuzz::Escaped(check_expected_) + \
                              "\n  " + std::string(detail));                               \
    }                                                                                      \
  } while (false)

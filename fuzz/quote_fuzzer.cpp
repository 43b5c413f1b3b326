// SPDX-License-Identifier: MIT
// Quote, the %q form in the parser's messages, on arbitrary bytes. The quoted text must be
// well-formed UTF-8, and reading it back must give the input. Every escape must also be the one
// the format prescribes for what it stands for, so that there is only one quoted form of a text:
// named escapes for the seven controls, \xhh for other ASCII controls, DEL and bytes that start
// no well-formed sequence, \uhhhh and \Uhhhhhhhh for other non-printable characters, lower-case
// hex, and printable characters unescaped.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/quote.h"
#include "platform/unicode.h"

namespace {

using otpad::fuzz::Escaped;

// The length of the well-formed UTF-8 sequence at the front of `text`, or 0. Written from the
// table of well-formed byte sequences, independently of the program's decoder.
std::size_t WellFormedLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto in = [](unsigned char x, unsigned char lo, unsigned char hi) {
    return x >= lo && x <= hi;
  };
  const unsigned char lead = b(0);
  if (lead <= 0x7F) return 1;
  if (text.size() >= 2 && in(lead, 0xC2, 0xDF) && in(b(1), 0x80, 0xBF)) return 2;
  if (text.size() >= 3) {
    const bool second_ok =
        (lead == 0xE0 && in(b(1), 0xA0, 0xBF)) ||
        ((in(lead, 0xE1, 0xEC) || in(lead, 0xEE, 0xEF)) && in(b(1), 0x80, 0xBF)) ||
        (lead == 0xED && in(b(1), 0x80, 0x9F));
    if (second_ok && in(b(2), 0x80, 0xBF)) return 3;
  }
  if (text.size() >= 4) {
    const bool second_ok = (lead == 0xF0 && in(b(1), 0x90, 0xBF)) ||
                           (in(lead, 0xF1, 0xF3) && in(b(1), 0x80, 0xBF)) ||
                           (lead == 0xF4 && in(b(1), 0x80, 0x8F));
    if (second_ok && in(b(2), 0x80, 0xBF) && in(b(3), 0x80, 0xBF)) return 4;
  }
  return 0;
}

char32_t CodePoint(std::string_view sequence) {
  const auto b = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(sequence[i]));
  };
  switch (sequence.size()) {
    case 1:
      return b(0);
    case 2:
      return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
      return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default:
      return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

std::string Encode(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// `count` lower-case hex digits at the front of `text`, or nothing.
std::optional<char32_t> Hex(std::string_view text, std::size_t count) {
  if (text.size() < count) return std::nullopt;
  char32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return std::nullopt;
    }
    value = value * 16 + static_cast<char32_t>(digit);
  }
  return value;
}

bool HasNamedEscape(char32_t cp) {
  return cp == '\a' || cp == '\b' || cp == '\f' || cp == '\n' || cp == '\r' || cp == '\t' ||
         cp == '\v';
}

// Reads the quoted text back, checking on the way that each piece is in its one prescribed form.
// `input` is the original, needed to tell a \xhh of a stray byte from one of a control.
std::string Unquote(std::string_view quoted, std::string_view input) {
  CHECK(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"',
        "not in double quotes: " + Escaped(quoted));
  std::string_view body = quoted.substr(1, quoted.size() - 2);
  std::string out;
  while (!body.empty()) {
    // Only built for a report: the offset of this piece in the quoted text, and both texts.
    const std::size_t at = quoted.size() - 1 - body.size();
    const auto where = [&] {
      return " at byte " + std::to_string(at) + " of " + Escaped(quoted) + " for input " +
             Escaped(input);
    };
    if (body.front() != '\\') {
      const std::size_t length = WellFormedLength(body);
      CHECK(length > 0, "not UTF-8" + where());
      const char32_t cp = CodePoint(body.substr(0, length));
      CHECK(cp != '"', "unescaped double quote" + where());
      CHECK(otpad::unicode::IsPrint(cp), "unescaped non-printable character" + where());
      out.append(body.substr(0, length));
      body.remove_prefix(length);
      continue;
    }
    CHECK(body.size() >= 2, "lone backslash at the end" + where());
    const char kind = body[1];
    body.remove_prefix(2);
    switch (kind) {
      case '"':
      case '\\':
        out += kind;
        break;
      case 'a':
        out += '\a';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'v':
        out += '\v';
        break;
      case 'x': {
        const std::optional<char32_t> byte = Hex(body, 2);
        CHECK(byte.has_value(), "\\x without two lower-case hex digits" + where());
        body.remove_prefix(2);
        if (*byte < 0x80) {
          CHECK((*byte < 0x20 || *byte == 0x7F) && !HasNamedEscape(*byte),
                "\\x for a character that has another form" + where());
        } else {
          // Only a byte that starts no well-formed sequence in the input is written so.
          CHECK(out.size() < input.size() && WellFormedLength(input.substr(out.size())) == 0,
                "\\x for a byte that starts a well-formed sequence" + where());
        }
        out += static_cast<char>(*byte);
        break;
      }
      case 'u':
      case 'U': {
        const std::size_t digits = kind == 'u' ? 4 : 8;
        const std::optional<char32_t> cp = Hex(body, digits);
        CHECK(cp.has_value(), std::string("\\") + kind + " without its hex digits" + where());
        body.remove_prefix(digits);
        CHECK(kind == 'u' ? (*cp >= 0x80 && *cp < 0x10000) : (*cp >= 0x10000 && *cp <= 0x10FFFF),
              "code point outside the range of its escape" + where());
        CHECK(!(*cp >= 0xD800 && *cp <= 0xDFFF), "escaped surrogate" + where());
        CHECK(!otpad::unicode::IsPrint(*cp), "escaped printable character" + where());
        out += Encode(*cp);
        break;
      }
      default:
        CHECK(false, std::string("unknown escape \\") + kind + where());
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string quoted = otpad::Quote(input);

  for (std::string_view rest = quoted; !rest.empty();) {
    const std::size_t length = WellFormedLength(rest);
    CHECK(length > 0, "quoted text is not UTF-8: " + Escaped(quoted));
    rest.remove_prefix(length);
  }
  CHECK_BYTES_EQ(Unquote(quoted, input), input, "input " + Escaped(input));
  return 0;
}

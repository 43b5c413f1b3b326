// SPDX-License-Identifier: MIT
#include "platform/quote.h"

#include "platform/unicode.h"
#include "platform/utf8.h"

namespace otpad {
namespace {

void AppendHex(std::string& out, char32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    out.push_back(kDigits[(value >> shift) & 0xF]);
  }
}

// The escape of a control character that has a letter of its own, or nullptr.
const char* NamedEscape(char32_t code_point) {
  switch (code_point) {
    case '\a':
      return "\\a";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    case '\v':
      return "\\v";
    default:
      return nullptr;
  }
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    const utf8::Char c = utf8::DecodeFirst(text);
    // A stray byte's code_point is the byte (0x80 and up), which only \xhh may show: it must not
    // pass for the printable character of that number.
    if (c.valid && (c.code_point == '"' || c.code_point == '\\')) {
      out.push_back('\\');
      out.push_back(static_cast<char>(c.code_point));
    } else if (c.valid && unicode::IsPrint(c.code_point)) {
      out.append(text.substr(0, c.length));
    } else if (const char* named = c.valid ? NamedEscape(c.code_point) : nullptr) {
      out += named;
    } else if (!c.valid || c.code_point < 0x80) {
      out += "\\x";
      AppendHex(out, c.code_point, 2);
    } else if (c.code_point < 0x10000) {
      out += "\\u";
      AppendHex(out, c.code_point, 4);
    } else {
      out += "\\U";
      AppendHex(out, c.code_point, 8);
    }
    text.remove_prefix(c.length);
  }
  out.push_back('"');
  return out;
}

}  // namespace otpad

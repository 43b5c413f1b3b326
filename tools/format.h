// SPDX-License-Identifier: MIT
#pragma once

// The tools' report lines, formatted as printf formats them.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

namespace otpad::tools {

// `format` with `values`, as snprintf writes them; a line is at most 255 bytes.
std::string Format(const char* format, auto... values) {
  char line[256];
  const int n = std::snprintf(line, sizeof line, format, values...);
  return std::string(line, static_cast<std::size_t>(std::clamp(n, 0, int{sizeof line} - 1)));
}

}  // namespace otpad::tools

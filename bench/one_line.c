// SPDX-License-Identifier: MIT
// one_line: writes one line and ends; built statically, it is the floor for a program's start-up.

#include <unistd.h>

int main(void) {
  static const char line[] = "one line\n";
  return write(STDOUT_FILENO, line, sizeof line - 1) == (ssize_t)(sizeof line - 1) ? 0 : 1;
}

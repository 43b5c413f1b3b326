// SPDX-License-Identifier: MIT
// Runs one TestU01 battery on 32-bit words read from standard input, for tools/check-randomness.
// TestU01 is not in Debian; the script compiles this against an installed copy:
//   cc -O2 -IPREFIX/include testu01_stdin.c -LPREFIX/lib -ltestu01 -lprobdist -lmylib -lm
//   ... | testu01_stdin SmallCrush|Crush|BigCrush
// TestU01 calls the generator without any context, so the input's buffer is file-level state.

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bbattery.h"
#include "unif01.h"

static unsigned char buffer[1 << 16];
static size_t buffered;
static size_t used;
static unsigned long long bytes_read;

static unsigned int NextWord(void) {
  if (used + 4 > buffered) {
    buffered = fread(buffer, 1, sizeof buffer, stdin) / 4 * 4;
    used = 0;
    if (buffered == 0) {
      fprintf(stderr, "testu01_stdin: the input ended after %llu bytes\n", bytes_read);
      exit(3);
    }
  }
  uint32_t word;
  memcpy(&word, buffer + used, 4);
  used += 4;
  bytes_read += 4;
  return word;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "Usage: testu01_stdin SmallCrush|Crush|BigCrush < BITS\n");
    return 2;
  }
  unif01_Gen* gen = unif01_CreateExternGenBits("stdin", NextWord);
  if (strcmp(argv[1], "SmallCrush") == 0) {
    bbattery_SmallCrush(gen);
  } else if (strcmp(argv[1], "Crush") == 0) {
    bbattery_Crush(gen);
  } else if (strcmp(argv[1], "BigCrush") == 0) {
    bbattery_BigCrush(gen);
  } else {
    fprintf(stderr, "testu01_stdin: no battery %s\n", argv[1]);
    return 2;
  }
  unif01_DeleteExternGenBits(gen);
  printf("bytes read: %llu\n", bytes_read);
  return 0;
}

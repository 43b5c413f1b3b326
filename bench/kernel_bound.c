// SPDX-License-Identifier: MIT
// kernel_bound CHUNKS: fetches the fewest random bytes a pad of CHUNKS chunks could be made from,
// 5 * CHUNKS * log2(36) / 8, from the getrandom system call in 64 KiB requests into one reused
// buffer, and does nothing else. No pad generator can do less work with the kernel's generator.

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/random.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s CHUNKS\n", argv[0]);
    return 2;
  }
  const double chunks = strtod(argv[1], NULL);
  size_t left = (size_t)ceil(5.0 * chunks * log2(36.0) / 8.0);
  static unsigned char buffer[64 * 1024];
  while (left > 0) {
    size_t want = left < sizeof buffer ? left : sizeof buffer;
    ssize_t got = getrandom(buffer, want, 0);
    if (got <= 0) return 1;
    left -= (size_t)got;
  }
  return 0;
}

// SPDX-License-Identifier: MIT
// nonblocking FD... -- PROGRAM [ARGS...]: runs PROGRAM with O_NONBLOCK set on each descriptor FD,
// as a program started by a shell or a service that left them so finds them. Exits 125 when a
// descriptor cannot be changed, 127 when the program cannot be run.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    const int fd = std::atoi(argv[i]);
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
      std::perror("nonblocking");
      return 125;
    }
  }
  if (i + 1 >= argc) {
    std::fprintf(stderr, "usage: nonblocking FD... -- PROGRAM [ARGS...]\n");
    return 125;
  }
  execvp(argv[i + 1], argv + i + 1);
  std::perror("nonblocking");
  return 127;
}

// SPDX-License-Identifier: MIT
// peak_rss PROGRAM [ARGS...]: runs PROGRAM with its standard output on /dev/null and prints its
// peak resident memory in KiB (the kernel's maxrss of the child), or fails with its status.

#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  pid_t child = fork();
  if (child < 0) return perror("fork"), 1;
  if (child == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0) _exit(126);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) != child) return perror("wait4"), 1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "peak_rss: %s did not succeed (status %d)\n", argv[1], status);
    return 1;
  }
  printf("%ld\n", usage.ru_maxrss);
  return 0;
}

// fault_inject [faults...] -- PROGRAM ARGV0 [ARGS...]
//
// Runs PROGRAM with argv ARGV0 ARGS... after breaking the random sources it would use:
//   --no-getrandom          getrandom fails with ENOSYS (a seccomp filter)
//   --getrandom-errno=N     getrandom fails with errno N
//   --no-urandom            /dev/urandom does not exist (an empty tmpfs over /dev)
//   --urandom-file=PATH     PATH is bind-mounted over /dev/urandom
// The mounts live in a private mount namespace, so nothing outside the child sees them. When a
// fault cannot be set up (no privileges, say) the reason goes to standard error and the status
// is 125, so that callers can tell "the machine refused" from the program's own results.

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kSetupFailed = 125;
constexpr int kExecFailed = 127;

[[noreturn]] void Refuse(const std::string& what, int error) {
  std::fprintf(stderr, "fault_inject: %s: %s\n", what.c_str(), std::strerror(error));
  std::exit(kSetupFailed);
}

[[noreturn]] void Usage(const std::string& problem) {
  std::fprintf(stderr,
               "fault_inject: %s\n"
               "usage: fault_inject [--no-getrandom] [--getrandom-errno=N] [--no-urandom] "
               "[--urandom-file=PATH] -- PROGRAM ARGV0 [ARGS...]\n",
               problem.c_str());
  std::exit(kSetupFailed);
}

bool private_namespace = false;

// Mounts made after this stay in the child's own mount namespace.
void EnterPrivateMountNamespace() {
  if (private_namespace) return;
  if (unshare(CLONE_NEWNS) != 0) Refuse("unshare(CLONE_NEWNS)", errno);
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    Refuse("make / private", errno);
  }
  private_namespace = true;
}

void HideUrandom() {
  EnterPrivateMountNamespace();
  // The child's standard streams are already open, so losing the rest of /dev costs nothing.
  if (mount("tmpfs", "/dev", "tmpfs", 0, "mode=755") != 0) Refuse("mount tmpfs on /dev", errno);
}

void ReplaceUrandom(const std::string& path) {
  EnterPrivateMountNamespace();
  if (mount(path.c_str(), "/dev/urandom", nullptr, MS_BIND, nullptr) != 0) {
    Refuse("bind " + path + " over /dev/urandom", errno);
  }
}

void FailGetrandom(int error) {
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
      BPF_STMT(BPF_RET | BPF_K,
               SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter = {static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) Refuse("prctl(PR_SET_NO_NEW_PRIVS)", errno);
  if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
    Refuse("install seccomp filter", errno);
  }
}

int ParseErrno(const char* text) {
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 4095) {
    Usage(std::string("bad errno number: ") + text);
  }
  return static_cast<int>(value);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int getrandom_errno = 0;
  bool hide_urandom = false;
  std::vector<std::string> urandom_files;
  int i = 1;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") break;
    if (arg == "--no-getrandom") {
      getrandom_errno = ENOSYS;
    } else if (StartsWith(arg, "--getrandom-errno=")) {
      getrandom_errno = ParseErrno(argv[i] + std::strlen("--getrandom-errno="));
    } else if (arg == "--no-urandom") {
      hide_urandom = true;
    } else if (StartsWith(arg, "--urandom-file=")) {
      urandom_files.push_back(arg.substr(std::strlen("--urandom-file=")));
    } else {
      Usage("unknown option " + arg);
    }
  }
  if (i >= argc) Usage("missing --");
  ++i;
  if (argc - i < 2) Usage("missing PROGRAM or ARGV0");
  const char* program = argv[i];

  // Mounts first: once the filter is in place, no system call of the set-up should meet it.
  if (hide_urandom && !urandom_files.empty()) {
    Usage("--no-urandom and --urandom-file exclude each other");
  }
  if (hide_urandom) HideUrandom();
  for (const std::string& path : urandom_files) ReplaceUrandom(path);
  if (getrandom_errno != 0) FailGetrandom(getrandom_errno);

  execv(program, argv + i + 1);
  std::fprintf(stderr, "fault_inject: execv %s: %s\n", program, std::strerror(errno));
  return kExecFailed;
}

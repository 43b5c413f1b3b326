// SPDX-License-Identifier: MIT
// fault_inject [faults...] -- PROGRAM ARGV0 [ARGS...]
//
// Runs PROGRAM with argv ARGV0 ARGS... after breaking the random sources it would use:
//   --no-getrandom          getrandom fails with ENOSYS (a seccomp filter)
//   --getrandom-errno=N     getrandom fails with errno N
//   --nonblocking-getrandom-errno=N
//                           getrandom fails with errno N when called with GRND_NONBLOCK only
//   --no-urandom            /dev/urandom does not exist (an empty tmpfs over /dev)
//   --urandom-file=PATH     PATH (a file, a FIFO, another device) is bind-mounted over /dev/urandom
//   --urandom-dir           /dev/urandom is an empty directory (in an empty tmpfs over /dev)
//   --rlimit-as=BYTES       the address space is limited to BYTES (RLIMIT_AS, soft and hard)
// The mounts live in a private mount namespace, so nothing outside the child sees them. When a
// fault cannot be set up (no privileges, say) the reason goes to standard error and the status
// is 125, so that callers can tell "the machine refused" from the program's own results.

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
               "[--nonblocking-getrandom-errno=N] [--urandom-file=PATH] [--urandom-dir] "
               "[--rlimit-as=BYTES] -- PROGRAM ARGV0 "
               "[ARGS...]\n",
               problem.c_str());
  std::exit(kSetupFailed);
}

// The audit architecture of the system calls this program (and so the program it runs, built
// alike) makes; 0 where it is not known here, and the seccomp-based faults cannot be set up.
constexpr unsigned kAuditArch =
#if defined(__x86_64__)
    AUDIT_ARCH_X86_64;  // also x32, whose system call numbers carry their own bit
#elif defined(__i386__)
    AUDIT_ARCH_I386;
#elif defined(__aarch64__) && defined(__AARCH64EB__)  // linux/audit.h has no constant for it
    0;
#elif defined(__aarch64__)
    AUDIT_ARCH_AARCH64;
#elif defined(__arm__) && defined(__ARMEB__)
    AUDIT_ARCH_ARMEB;
#elif defined(__arm__)
    AUDIT_ARCH_ARM;
#elif defined(__s390x__)
    AUDIT_ARCH_S390X;
#elif defined(__s390__)
    AUDIT_ARCH_S390;
#elif defined(__powerpc64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    AUDIT_ARCH_PPC64LE;
#elif defined(__powerpc64__)
    AUDIT_ARCH_PPC64;
#elif defined(__powerpc__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    AUDIT_ARCH_PPC;
#elif defined(__riscv) && __riscv_xlen == 64
    AUDIT_ARCH_RISCV64;
#elif defined(__riscv) && __riscv_xlen == 32
    AUDIT_ARCH_RISCV32;
#elif defined(__loongarch__) && defined(__loongarch_lp64) && defined(AUDIT_ARCH_LOONGARCH64)
    AUDIT_ARCH_LOONGARCH64;
#elif defined(__mips__) && _MIPS_SIM == _ABI64 && defined(__MIPSEL__)
    AUDIT_ARCH_MIPSEL64;
#elif defined(__mips__) && _MIPS_SIM == _ABI64
    AUDIT_ARCH_MIPS64;
#elif defined(__mips__) && _MIPS_SIM == _ABIN32 && defined(__MIPSEL__)
    AUDIT_ARCH_MIPSEL64N32;
#elif defined(__mips__) && _MIPS_SIM == _ABIN32
    AUDIT_ARCH_MIPS64N32;
#elif defined(__mips__) && defined(__MIPSEL__)
    AUDIT_ARCH_MIPSEL;
#elif defined(__mips__)
    AUDIT_ARCH_MIPS;
#elif defined(__alpha__)
    AUDIT_ARCH_ALPHA;
#elif defined(__ia64__)
    AUDIT_ARCH_IA64;
#elif defined(__hppa__) && defined(__LP64__)
    AUDIT_ARCH_PARISC64;
#elif defined(__hppa__)
    AUDIT_ARCH_PARISC;
#elif defined(__sparc__) && defined(__arch64__)
    AUDIT_ARCH_SPARC64;
#elif defined(__sparc__)
    AUDIT_ARCH_SPARC;
#elif defined(__m68k__)
    AUDIT_ARCH_M68K;
#elif defined(__sh__) && defined(__LITTLE_ENDIAN__)
    AUDIT_ARCH_SHEL;
#elif defined(__sh__)
    AUDIT_ARCH_SH;
#else
    0;
#endif

// Where the low 32 bits of a 64-bit system call argument lie in seccomp_data, which holds the
// arguments in the machine's byte order.
constexpr std::size_t kLowHalf = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 4 : 0;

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

void UrandomIsADirectory() {
  HideUrandom();
  if (mkdir("/dev/urandom", 0755) != 0) Refuse("mkdir /dev/urandom", errno);
}

void LimitAddressSpace(rlim_t bytes) {
  const rlimit limit = {bytes, bytes};
  if (setrlimit(RLIMIT_AS, &limit) != 0) Refuse("setrlimit(RLIMIT_AS)", errno);
}

void ReplaceUrandom(const std::string& path) {
  EnterPrivateMountNamespace();
  if (mount(path.c_str(), "/dev/urandom", nullptr, MS_BIND, nullptr) != 0) {
    Refuse("bind " + path + " over /dev/urandom", errno);
  }
}

// getrandom fails with `error`; with `only_nonblocking`, only when asked not to wait.
void FailGetrandom(int error, bool only_nonblocking) {
  if (kAuditArch == 0) {
    std::fprintf(stderr,
                 "fault_inject: seccomp filter: this architecture's AUDIT_ARCH_* is not known to "
                 "fault_inject\n");
    std::exit(kSetupFailed);
  }
  const sock_filter refuse = BPF_STMT(
      BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA));
  const sock_filter allow = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  std::vector<sock_filter> program = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
      allow,
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 1, 0),
      allow,
  };
  if (only_nonblocking) {
    // The flags are the third argument; the filter reads 32 bits at a time, and the flags are in
    // the low half.
    program.push_back(
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2]) + kLowHalf));
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, GRND_NONBLOCK, 1, 0));
    program.push_back(allow);
  }
  program.push_back(refuse);
  sock_fprog filter = {static_cast<unsigned short>(program.size()), program.data()};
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

rlim_t ParseBytes(const char* text) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value == 0) {
    Usage(std::string("bad byte count: ") + text);
  }
  return static_cast<rlim_t>(value);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int getrandom_errno = 0;
  bool only_nonblocking = false;
  bool hide_urandom = false;
  bool urandom_dir = false;
  rlim_t address_space = 0;
  std::vector<std::string> urandom_files;
  int i = 1;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") break;
    if (arg == "--no-getrandom") {
      getrandom_errno = ENOSYS;
    } else if (StartsWith(arg, "--getrandom-errno=")) {
      getrandom_errno = ParseErrno(argv[i] + std::strlen("--getrandom-errno="));
    } else if (StartsWith(arg, "--nonblocking-getrandom-errno=")) {
      getrandom_errno = ParseErrno(argv[i] + std::strlen("--nonblocking-getrandom-errno="));
      only_nonblocking = true;
    } else if (arg == "--no-urandom") {
      hide_urandom = true;
    } else if (StartsWith(arg, "--urandom-file=")) {
      urandom_files.push_back(arg.substr(std::strlen("--urandom-file=")));
    } else if (arg == "--urandom-dir") {
      urandom_dir = true;
    } else if (StartsWith(arg, "--rlimit-as=")) {
      address_space = ParseBytes(argv[i] + std::strlen("--rlimit-as="));
    } else {
      Usage("unknown option " + arg);
    }
  }
  if (i >= argc) Usage("missing --");
  ++i;
  if (argc - i < 2) Usage("missing PROGRAM or ARGV0");
  const char* program = argv[i];

  // Mounts first: once the filter is in place, no system call of the set-up should meet it.
  if (hide_urandom + urandom_dir + !urandom_files.empty() > 1) {
    Usage("--no-urandom, --urandom-dir and --urandom-file exclude each other");
  }
  if (hide_urandom) HideUrandom();
  if (urandom_dir) UrandomIsADirectory();
  for (const std::string& path : urandom_files) ReplaceUrandom(path);
  if (getrandom_errno != 0) FailGetrandom(getrandom_errno, only_nonblocking);
  // Last, so that nothing of the set-up counts against the limit but the program itself.
  if (address_space != 0) LimitAddressSpace(address_space);

  execv(program, argv + i + 1);
  std::fprintf(stderr, "fault_inject: execv %s: %s\n", program, std::strerror(errno));
  return kExecFailed;
}

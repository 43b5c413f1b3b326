// SPDX-License-Identifier: MIT
// The built binary with little memory: whatever the limit, a run either gives its whole result or
// ends with one line on standard error and status 2, nothing on standard output. It never aborts,
// and it never leaves a core file with a message or a key in it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "run_otpad.h"

namespace otpad::testing {
namespace {

// The kernel takes one argument of at most 131072 bytes with its terminating zero.
constexpr std::size_t kLargestArgument = 131071;

std::string UnsanitizedOtpad() { return OTPAD_UNSANITIZED_BINARY; }

RunResult RunLimited(const std::vector<std::string>& args, std::uint64_t address_space) {
  std::vector<std::string> argv = {"prog"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(UnsanitizedOtpad(), argv,
                    WithFaults({"--rlimit-as=" + std::to_string(address_space)}));
}

// The least address-space limit, to 64 KiB, under which `succeeds` holds for a run of `args`,
// searched up to 4 GiB.
std::uint64_t LeastLimit(const std::vector<std::string>& args,
                         const std::function<bool(const RunResult&)>& succeeds) {
  constexpr std::uint64_t kStep = 64 << 10;
  std::uint64_t low = 0;                        // fails (or is not known to succeed)
  std::uint64_t high = std::uint64_t{4} << 30;  // succeeds
  EXPECT_TRUE(succeeds(RunLimited(args, high))) << "not even under 4 GiB";
  while (high - low > kStep) {
    const std::uint64_t middle = low + (high - low) / 2;
    (succeeds(RunLimited(args, middle)) ? high : low) = middle;
  }
  return high;
}

struct ModeCase {
  const char* name;
  std::vector<std::string> args;
  // The no-action mode with the same arguments behind "--": the same start, no mode's memory.
  std::vector<std::string> baseline;
  std::vector<std::string> messages;  // what may stand on the one line of a refusal
  bool deterministic;                 // the same output on every run
  // A refusal of the count, before anything is made: the limit it names follows this, in digits.
  std::string count_refusal = "";
};

const std::string kMessage(kLargestArgument, 'a');
const std::string kKey(kLargestArgument, 'K');

// Every limit from the least under which the program starts to the least under which the mode
// gives its result: each run is the whole result or the one-line refusal, and at least one is a
// refusal, so the test has met the lack of memory in the mode itself.
TEST(MemoryLimits, EveryModeEndsCleanlyWhenMemoryRunsOut) {
  std::string why;
  if (!FaultsAvailable({"--rlimit-as=1000000000"}, &why)) GTEST_SKIP() << why;
  const std::string kAnyPhase = "otpad: not enough memory";
  const ModeCase cases[] = {
      {"generate",
       {"-generate", "-chunks", "1000000"},
       {"--", "-generate", "-chunks", "1000000"},
       {"otpad: not enough memory for a pad of 1000000 chunks", kAnyPhase},
       false,
       "otpad: 1000000 chunks is more than the address-space limit (ulimit -v) allows: the limit "
       "is "},
      {"encrypt with a key",
       {"-encrypt", kMessage, "-key", kKey},
       {"--", "-encrypt", kMessage, "-key", kKey},
       {"otpad: not enough memory to encrypt the message", kAnyPhase},
       true},
      {"encrypt without a key",
       {"-encrypt", kMessage},
       {"--", "-encrypt", kMessage},
       {"otpad: not enough memory to encrypt the message", kAnyPhase},
       false},
      {"decrypt",
       {"-decrypt", kMessage, "-key", kKey},
       {"--", "-decrypt", kMessage, "-key", kKey},
       {"otpad: not enough memory to decrypt the message", kAnyPhase},
       true},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult unlimited = RunProgram(UnsanitizedOtpad(), [&] {
      std::vector<std::string> argv = {"prog"};
      argv.insert(argv.end(), c.args.begin(), c.args.end());
      return argv;
    }());
    ASSERT_EQ(unlimited.status, 0) << unlimited.err;
    ASSERT_EQ(unlimited.err, "");
    const auto whole = [&](const RunResult& run) {
      return run.status == 0 && run.err.empty() && run.out.size() == unlimited.out.size();
    };
    const std::uint64_t starts = LeastLimit(
        c.baseline, [](const RunResult& run) { return run.status == 0 && !run.err.empty(); });
    const std::uint64_t gives_result = LeastLimit(c.args, whole);
    ASSERT_GT(gives_result, starts) << "the mode needs no memory of its own";

    int refusals = 0;
    constexpr int kSteps = 24;
    for (int step = 0; step <= kSteps; ++step) {
      const std::uint64_t limit = starts + (gives_result - starts) * step / kSteps;
      SCOPED_TRACE("address space limited to " + std::to_string(limit) + " bytes");
      const RunResult run = RunLimited(c.args, limit);
      EXPECT_EQ(run.signal, 0);
      if (whole(run)) {
        // The deterministic modes give exactly what they give without a limit.
        if (c.deterministic) {
          EXPECT_EQ(run.out, unlimited.out);
        }
        continue;
      }
      ++refusals;
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.out, "");
      ASSERT_FALSE(run.err.empty());
      EXPECT_EQ(run.err.back(), '\n');
      const std::string line = run.err.substr(0, run.err.size() - 1);
      const bool refused_count =
          !c.count_refusal.empty() && line.starts_with(c.count_refusal) &&
          line.size() > c.count_refusal.size() &&
          line.find_first_not_of("0123456789", c.count_refusal.size()) == std::string::npos;
      EXPECT_TRUE(refused_count ||
                  std::find(c.messages.begin(), c.messages.end(), line) != c.messages.end())
          << run.err;
    }
    EXPECT_GT(refusals, 0);
  }
}

// A limit on the address space bounds the pad, and the refusal says so, with a limit that fits in
// it: half of what is left, six bytes a chunk.
TEST(MemoryLimits, AnAddressSpaceLimitBoundsThePad) {
  constexpr std::uint64_t kLimit = std::uint64_t{512} << 20;
  std::string why;
  if (!FaultsAvailable({"--rlimit-as=" + std::to_string(kLimit)}, &why)) GTEST_SKIP() << why;
  const RunResult run = RunLimited({"-generate", "-chunks", "100000000"}, kLimit);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  const std::string prefix =
      "otpad: 100000000 chunks is more than the address-space limit (ulimit -v) allows: the limit "
      "is ";
  ASSERT_EQ(run.err.substr(0, prefix.size()), prefix) << run.err;
  const std::string digits = run.err.substr(prefix.size(), run.err.size() - prefix.size() - 1);
  EXPECT_EQ(run.err.back(), '\n');
  const std::uint64_t limit = std::stoull(digits);
  EXPECT_LE(limit * 12, kLimit);
  EXPECT_GT(limit * 12, kLimit / 2) << "the program itself does not take half of 512 MiB";
}

// The limit that a refusal names is itself accepted, under the same limit on the address space:
// its pad comes whole.
TEST(MemoryLimits, ThePadOfTheNamedLimitIsGenerated) {
  constexpr std::uint64_t kLimit = std::uint64_t{96} << 20;
  std::string why;
  if (!FaultsAvailable({"--rlimit-as=" + std::to_string(kLimit)}, &why)) GTEST_SKIP() << why;
  const RunResult refused = RunLimited({"-generate", "-chunks", "100000000"}, kLimit);
  const std::string prefix = "the limit is ";
  const std::size_t at = refused.err.rfind(prefix);
  ASSERT_EQ(refused.status, 2);
  ASSERT_NE(at, std::string::npos) << refused.err;
  const std::string limit =
      refused.err.substr(at + prefix.size(), refused.err.size() - 1 - at - prefix.size());
  // Above the counts that are never checked against the memory.
  ASSERT_GT(std::stoull(limit), 1'000'000u) << refused.err;
  const RunResult run = RunLimited({"-generate", "-chunks", limit}, kLimit);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_GE(run.out.size(), 6 * std::stoull(limit));
  const RunResult over =
      RunLimited({"-generate", "-chunks", std::to_string(std::stoull(limit) + 1)}, kLimit);
  EXPECT_EQ(over.status, 2) << "one chunk more than the limit: " << over.err;
}

// The text of a small file, or "" when it cannot be read.
std::string FileText(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  file << text;
  file.close();
  return static_cast<bool>(file);
}

// A memory cgroup of the test's own, a child of this process's, with a limit of `limit` bytes:
// in the v1 memory hierarchy, or in the cgroup2 one where this cgroup hands the memory
// controller to its children. It takes root, or a delegated subtree, and the mount's root being
// the hierarchy's (or the cgroup namespace's). The directory is removed with the object.
class MemoryCgroup {
 public:
  MemoryCgroup(std::uint64_t limit, std::string* why) {
    std::string v1_path;
    std::string v2_path;
    std::istringstream cgroups(FileText("/proc/self/cgroup"));
    for (std::string line; std::getline(cgroups, line);) {
      const std::size_t first = line.find(':');
      const std::size_t second = line.find(':', first + 1);
      if (first == std::string::npos || second == std::string::npos) continue;
      const std::string controllers = line.substr(first + 1, second - first - 1);
      const std::string path = line.substr(second + 1);
      if (line.substr(0, first) == "0" && controllers.empty()) v2_path = path;
      if (("," + controllers + ",").find(",memory,") != std::string::npos) v1_path = path;
    }
    // Mount points whose root is "/": v1's with the memory option, and the cgroup2 one.
    std::string v1_mount;
    std::string v2_mount;
    std::istringstream mounts(FileText("/proc/self/mountinfo"));
    for (std::string line; std::getline(mounts, line);) {
      std::istringstream fields(line);
      std::string id, parent, device, root, point, word;
      fields >> id >> parent >> device >> root >> point;
      while (fields >> word && word != "-") {
      }
      std::string type, source, options;
      fields >> type >> source >> options;
      if (root != "/") continue;
      if (type == "cgroup" && ("," + options + ",").find(",memory,") != std::string::npos) {
        v1_mount = point;
      } else if (type == "cgroup2" && v2_mount.empty()) {
        v2_mount = point;
      }
    }
    const std::string name = "/otpad-test-" + std::to_string(getpid());
    if (!v1_path.empty() && !v1_mount.empty()) {
      directory_ = v1_mount + (v1_path == "/" ? "" : v1_path) + name;
      limit_file_ = "memory.limit_in_bytes";
    } else if (!v2_path.empty() && !v2_mount.empty()) {
      const std::string parent = v2_mount + (v2_path == "/" ? "" : v2_path);
      // The test makes no change to the machine's own cgroups: where the memory controller is
      // not handed to this cgroup's children already, there is no cgroup for it.
      if (FileText(parent + "/cgroup.subtree_control").find("memory") == std::string::npos) {
        *why = "the cgroup " + parent + " does not hand the memory controller to its children";
        return;
      }
      directory_ = parent + name;
      limit_file_ = "memory.max";
    } else {
      *why = "no memory cgroup hierarchy mounted from its root was found";
      return;
    }
    if (mkdir(directory_.c_str(), 0755) != 0) {
      *why = "cannot make the cgroup " + directory_ + ": " + std::strerror(errno);
      directory_.clear();
      return;
    }
    if (!WriteFile(directory_ + "/" + limit_file_, std::to_string(limit))) {
      *why = "cannot set " + limit_file_ + " in " + directory_;
    }
  }
  MemoryCgroup(const MemoryCgroup&) = delete;
  MemoryCgroup& operator=(const MemoryCgroup&) = delete;
  // Its processes have ended by then, so it is empty.
  ~MemoryCgroup() {
    if (!directory_.empty()) rmdir(directory_.c_str());
  }

  // `path` run in the cgroup with `argv`, standard output read to its end as a pipe's reader
  // reads it (wc -c): what it wrote, and how it ended.
  RunResult Run(const std::string& path, const std::vector<std::string>& argv) const {
    int out[2];
    int err[2];
    RunResult result;
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return result;
    std::vector<char*> c_argv;
    for (const std::string& arg : argv) c_argv.push_back(const_cast<char*>(arg.c_str()));
    c_argv.push_back(nullptr);
    const std::string procs = directory_ + "/cgroup.procs";
    const pid_t pid = fork();
    if (pid == 0) {
      const std::string self = std::to_string(getpid());
      const int fd = open(procs.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0 || write(fd, self.data(), self.size()) != static_cast<ssize_t>(self.size()) ||
          dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0) {
        _exit(125);
      }
      execv(path.c_str(), c_argv.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    pollfd fds[] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    for (int open_pipes = 2; open_pipes > 0;) {
      if (poll(fds, 2, 120'000) <= 0) break;
      for (pollfd& fd : fds) {
        if (fd.fd < 0 || fd.revents == 0) continue;
        char buffer[65536];
        const ssize_t n = read(fd.fd, buffer, sizeof buffer);
        if (n > 0) {
          (fd.fd == out[0] ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
        } else {
          close(fd.fd);
          fd.fd = -1;
          --open_pipes;
        }
      }
    }
    for (const pollfd& fd : fds) {
      if (fd.fd >= 0) close(fd.fd);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
  }

  bool made() const { return !directory_.empty(); }

 private:
  std::string directory_;
  std::string limit_file_;
};

// In a memory cgroup of 6 MiB a pad of 10^6 chunks (6 MB of text) is refused before anything is
// made, naming the cgroup's limit, as one of 10^6 + 1 is; before, 10^6 was never checked and the
// OOM killer ended the run part way through its write (status 137). A pad of half the limit named
// is made whole: the cgroup's usage grows a little from run to run (the program's own file pages
// are charged to it), so the limit named is not the same on the next run.
TEST(MemoryLimits, AMemoryCgroupsLimitBoundsEveryLargePad) {
  constexpr std::uint64_t kLimit = std::uint64_t{6} << 20;
  std::string why;
  const MemoryCgroup cgroup(kLimit, &why);
  if (!why.empty()) GTEST_SKIP() << why;
  const std::string prefix =
      " chunks is more than this process's memory cgroup allows: the limit is ";
  for (const char* chunks : {"1000000", "1000001"}) {
    SCOPED_TRACE(chunks);
    const RunResult run = cgroup.Run(UnsanitizedOtpad(), {"prog", "-generate", "-chunks", chunks});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out.size(), 0u);
    const std::string start = "otpad: " + std::string(chunks) + prefix;
    ASSERT_EQ(run.err.substr(0, start.size()), start) << run.err;
    const std::uint64_t limit =
        std::stoull(run.err.substr(start.size(), run.err.size() - start.size() - 1));
    EXPECT_LT(limit * 12, kLimit);
    EXPECT_GT(limit * 12, kLimit / 2) << "the program itself does not take half of 6 MiB";
    const std::string half = std::to_string(limit / 2);
    const RunResult made = cgroup.Run(UnsanitizedOtpad(), {"prog", "-generate", "-chunks", half});
    EXPECT_EQ(made.status, 0) << made.err << " (signal " << made.signal << ")";
    EXPECT_EQ(made.out.size(), 6 * (limit / 2) + 1);
  }
}

// A child that has been started with core files allowed in `directory`, and killed by SIGABRT
// once it has written something to its standard output (so it is past its start-up).
struct AbortedRun {
  bool core_dumped = false;  // as the kernel reports it to the parent
  bool core_file = false;    // a file "core" in the directory
};

AbortedRun AbortOnceWriting(const std::string& directory, const std::string& path,
                            const std::vector<std::string>& argv, bool feed_stdin) {
  int out[2];
  int in[2];
  EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
  std::vector<char*> c_argv;
  for (const std::string& arg : argv) c_argv.push_back(const_cast<char*>(arg.c_str()));
  c_argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    core.rlim_cur = core.rlim_max;
    if (setrlimit(RLIMIT_CORE, &core) != 0 || chdir(directory.c_str()) != 0 || dup2(in[0], 0) < 0 ||
        dup2(out[1], 1) < 0) {
      _exit(125);
    }
    signal(SIGABRT, SIG_DFL);
    execv(path.c_str(), c_argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  if (feed_stdin) {
    EXPECT_EQ(write(in[1], "x\n", 2), 2);
  }
  pollfd ready = {out[0], POLLIN, 0};
  EXPECT_EQ(poll(&ready, 1, 60'000), 1) << "no output from " << path;
  kill(pid, SIGABRT);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  close(in[1]);
  close(out[0]);
  AbortedRun run;
  EXPECT_TRUE(WIFSIGNALED(status)) << path << " ended with status " << status;
  run.core_dumped = WIFSIGNALED(status) && WCOREDUMP(status);
  struct stat file {};
  run.core_file = stat((directory + "/core").c_str(), &file) == 0;
  std::remove((directory + "/core").c_str());
  return run;
}

// cat, killed the same way, shows whether this machine writes core files at all.
TEST(MemoryLimits, NoCoreFileHoldsTheProcessMemory) {
  rlimit core{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
  if (core.rlim_max == 0) GTEST_SKIP() << "core files are not allowed here (RLIMIT_CORE 0)";
  char directory_template[] = "/tmp/otpad-core-XXXXXX";
  ASSERT_NE(mkdtemp(directory_template), nullptr);
  const std::string directory = directory_template;

  const AbortedRun control = AbortOnceWriting(directory, "/bin/cat", {"cat"}, true);
  if (!control.core_dumped || !control.core_file) {
    rmdir(directory.c_str());
    GTEST_SKIP() << "cat killed by SIGABRT left no core file in its directory "
                    "(see /proc/sys/kernel/core_pattern)";
  }
  // A pad far larger than the pipe holds, so otpad waits in its write. (The sanitizers' build
  // turns core files off by itself, so it would show nothing here.)
  const AbortedRun run = AbortOnceWriting(directory, UnsanitizedOtpad(),
                                          {"prog", "-generate", "-chunks", "100000"}, false);
  EXPECT_FALSE(run.core_dumped);
  EXPECT_FALSE(run.core_file);
  rmdir(directory.c_str());
}

}  // namespace
}  // namespace otpad::testing

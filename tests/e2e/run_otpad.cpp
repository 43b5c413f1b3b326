// SPDX-License-Identifier: MIT
#include "run_otpad.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

// Starts a program as a child process, captures what it writes to standard output and standard
// error, and reports how it ended. RunOtpad and FaultsAvailable both go through RunProgram, which
// prepares the pipes, spawns the child, lets Drain collect the output and only then waits for the
// exit. Set-up errors on the test's side surface as exceptions, whereas the child's own failures
// come back in the RunResult.
extern char** environ;

namespace otpad::testing {
namespace {

// Builds the message from errno, so call it before anything else can overwrite that value.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// How a slow reader starts: this many reads of at most kSlowReadSize bytes, each followed by a
// pause. The child writes far faster, so its pipe fills during them.
constexpr int kSlowReads = 32;
// With 32 such reads, the slow phase takes at most 32 KiB and lasts at least 64 ms; after it,
// reads use the full buffer.
constexpr std::size_t kSlowReadSize = 1024;
constexpr auto kSlowReadPause = std::chrono::milliseconds(2);

// Adds the flag to those already set. It belongs to the open pipe end, so the descriptor the child
// gets through dup2 is non-blocking too.
void SetNonblocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) Fail("fcntl");
}

// Reads both pipes to their ends, so that neither stalls the child for good. A slow pipe's first
// reads are small and paused, so that a large result fills it.
void Drain(int out_fd, int err_fd, std::string& out, std::string& err, bool slow_out,
           bool slow_err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int slow_reads_left[2] = {slow_out ? kSlowReads : 0, slow_err ? kSlowReads : 0};
  int open_count = (out_fd >= 0) + (err_fd >= 0);
  // A negative descriptor marks a stream as absent or finished: poll ignores it, and the loop
  // below skips it.
  if (out_fd < 0) fds[0].fd = -1;
  char buffer[65536];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      Fail("poll");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const bool slow = slow_reads_left[i] > 0;
      ssize_t n = read(fds[i].fd, buffer, slow ? kSlowReadSize : sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      // End of file, or an error other than EINTR, retires this pipe; the loop ends once both are
      // retired.
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      } else {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
        if (slow) {
          --slow_reads_left[i];
          std::this_thread::sleep_for(kSlowReadPause);
        }
      }
    }
  }
}

}  // namespace

std::string OtpadPath() { return OTPAD_BINARY; }

RunResult RunProgram(const std::string& path, const std::vector<std::string>& argv,
                     const RunOptions& options) {
  std::string program = path;
  std::vector<std::string> full_argv = argv;
  if (!options.faults.empty()) {
    // For the fault --no-urandom and argv {prog, -generate}, this gives fault_inject --no-urandom
    // -- PATH prog -generate, so the program still sees prog as its argv[0].
    std::vector<std::string> wrapped = {"fault_inject"};
    wrapped.insert(wrapped.end(), options.faults.begin(), options.faults.end());
    wrapped.push_back("--");
    wrapped.push_back(path);
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    program = FAULT_INJECT_BINARY;
    full_argv = wrapped;
  }

  // Stays at -1 when standard output goes to a file, which tells Drain that there is nothing to
  // read.
  int out_pipe[2] = {-1, -1};
  int err_pipe[2];
  if (pipe2(err_pipe, O_CLOEXEC) != 0) Fail("pipe2");
  if (options.nonblocking_stderr) SetNonblocking(err_pipe[1]);
  std::size_t filler = 0;
  if (options.stderr_room != 0) {
    const int capacity = fcntl(err_pipe[1], F_GETPIPE_SZ);
    if (capacity < 0 || static_cast<std::size_t>(capacity) <= options.stderr_room) {
      Fail("F_GETPIPE_SZ");
    }
    // A capacity of 65536 with room for 100 gives 65436 bytes of filler, written before the spawn
    // so that they precede all the child's output.
    filler = static_cast<std::size_t>(capacity) - options.stderr_room;
    const std::string bytes(filler, '.');
    if (write(err_pipe[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      Fail("filling the pipe of standard error");
    }
  }
  int child_stdout = -1;
  if (!options.stdout_path.empty()) {
    child_stdout = open(options.stdout_path.c_str(), O_WRONLY | O_CLOEXEC);
    if (child_stdout < 0) Fail("open " + options.stdout_path);
  } else {
    if (pipe2(out_pipe, O_CLOEXEC) != 0) Fail("pipe2");
    child_stdout = out_pipe[1];
    if (options.nonblocking_stdout) SetNonblocking(child_stdout);
    // Closed before the spawn, so even the child's first write finds no reader.
    if (options.close_stdout_reader) {
      close(out_pipe[0]);
      out_pipe[0] = -1;
    }
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The copies made by dup2 lack close-on-exec, so they survive the exec while the original pipe
  // descriptors do not.
  posix_spawn_file_actions_adddup2(&actions, child_stdout, 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);

  // The child starts with SIGPIPE at its default action, whatever the test runner set.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  // A blocked signal stays blocked across exec, so the default action alone would not let SIGPIPE
  // end the child.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> c_argv;
  // These pointers refer into full_argv, which must stay unchanged until posix_spawn returns.
  for (const std::string& arg : full_argv) c_argv.push_back(const_cast<char*>(arg.c_str()));
  c_argv.push_back(nullptr);

  pid_t pid;
  int spawn_error =
      posix_spawn(&pid, program.c_str(), &actions, &attributes, c_argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent must give up its write ends, or Drain would never see end of file.
  close(child_stdout);
  close(err_pipe[1]);
  if (spawn_error != 0) {
    // posix_spawn returns its error instead of setting errno, where Fail looks for it.
    errno = spawn_error;
    Fail("posix_spawn " + program);
  }

  RunResult run;
  if (options.stderr_room != 0) std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // Draining comes before waitpid, since a child blocked on a full pipe would never exit.
  Drain(out_pipe[0], err_pipe[0], run.out, run.err, options.nonblocking_stdout,
        options.nonblocking_stderr);
  // Output shorter than the filler fails this comparison too; without filler, both sides are
  // empty.
  if (run.err.substr(0, filler) != std::string(filler, '.')) {
    throw std::runtime_error("the filler of standard error came back changed");
  }
  run.err.erase(0, filler);
  int wait_status;
  while (waitpid(pid, &wait_status, 0) < 0) {
    if (errno != EINTR) Fail("waitpid");
  }
  // Only one of these applies, so the other field keeps its default: -1 for status or 0 for
  // signal.
  if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) run.signal = WTERMSIG(wait_status);
  return run;
}

RunResult RunOtpad(const std::vector<std::string>& args, const RunOptions& options) {
  std::vector<std::string> argv = {"prog"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(OtpadPath(), argv, options);
}

// Tries the faults on /bin/true, so a nonzero status points to the set-up. `why` is written only
// on failure and must then be a valid pointer.
bool FaultsAvailable(const std::vector<std::string>& faults, std::string* why) {
  RunOptions options;
  options.faults = faults;
  RunResult run = RunProgram("/bin/true", {"true"}, options);
  if (run.status == 0) return true;
  *why =
      run.err.empty() ? "fault_inject failed with status " + std::to_string(run.status) : run.err;
  return false;
}

}  // namespace otpad::testing

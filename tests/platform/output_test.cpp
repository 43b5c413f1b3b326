// SPDX-License-Identifier: MIT
#include "platform/output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace otpad {
namespace {

// A pipe whose ends are closed when the test is done with them.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe2(fds_, O_CLOEXEC), 0); }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    CloseWriter();
    if (fds_[0] >= 0) close(fds_[0]);
  }

  void CloseWriter() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }
  void MakeWriterNonblocking() {
    const int flags = fcntl(writer(), F_GETFL);
    ASSERT_GE(flags, 0);
    ASSERT_EQ(fcntl(writer(), F_SETFL, flags | O_NONBLOCK), 0);
  }
  // Writes to the non-blocking writer until the pipe holds no more; returns what it wrote.
  std::string Fill() {
    std::string all;
    const std::string block(4096, '#');
    while (true) {
      const ssize_t n = write(writer(), block.data(), block.size());
      if (n < 0) {
        EXPECT_EQ(errno, EAGAIN);
        break;
      }
      all.append(block, 0, static_cast<std::size_t>(n));
    }
    return all;
  }
  // Everything the pipe holds until the writer's end is closed, read `piece` bytes at a time with
  // `pause` after each read.
  std::string ReadToEnd(std::size_t piece = 65536,
                        std::chrono::microseconds pause = std::chrono::microseconds(0)) {
    std::string all;
    std::vector<char> buffer(piece);
    ssize_t n;
    while ((n = read(reader(), buffer.data(), buffer.size())) != 0) {
      if (n < 0) {
        if (errno == EINTR) continue;
        ADD_FAILURE() << "read: " << errno;
        break;
      }
      all.append(buffer.data(), static_cast<std::size_t>(n));
      if (pause.count() > 0) std::this_thread::sleep_for(pause);
    }
    return all;
  }

  int reader() const { return fds_[0]; }
  int writer() const { return fds_[1]; }

 private:
  int fds_[2] = {-1, -1};
};

// `size` bytes that run through the `period` characters from `first`, so that a byte out of
// place shows.
std::string Pattern(std::size_t size, char first, int period) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(first + i % period);
  return text;
}

TEST(WriteAllTest, PiecesArriveInOrderAndWhole) {
  Pipe pipe;
  ASSERT_EQ(WriteAll(pipe.writer(), {"GENERATED", "", " KEY\n", "ABCDE ", "\n"}), 0);
  pipe.CloseWriter();
  EXPECT_EQ(pipe.ReadToEnd(), "GENERATED KEY\nABCDE \n");
}

// Far more than a pipe holds, so the kernel takes it in parts and the cuts fall inside pieces.
// A non-blocking pipe that is full refuses the writer until the reader makes room; its flags
// are the reader's business and stay as they were.
struct LargeWriteCase {
  const char* name;
  bool nonblocking;
  bool full_before;  // the pipe holds all it can before the write starts
  std::size_t read_piece;
  std::chrono::microseconds read_pause;
};

constexpr LargeWriteCase kLargeWrites[] = {
    {"blocking, fast reader", false, false, 65536, std::chrono::microseconds(0)},
    {"non-blocking, fast reader", true, false, 65536, std::chrono::microseconds(0)},
    {"non-blocking, full, slow reader", true, true, 16384, std::chrono::microseconds(200)},
};

TEST(WriteAllTest, LargeWritesArriveWholeAndInOrder) {
  const std::string first = Pattern(3 * 1024 * 1024 + 17, 'A', 26);
  const std::string second = Pattern(2 * 1024 * 1024 + 5, '0', 10);
  for (const LargeWriteCase& c : kLargeWrites) {
    SCOPED_TRACE(c.name);
    Pipe pipe;
    if (c.nonblocking) pipe.MakeWriterNonblocking();
    const std::string before = c.full_before ? pipe.Fill() : "";

    std::string received;
    std::thread drain([&] { received = pipe.ReadToEnd(c.read_piece, c.read_pause); });
    const int result = WriteAll(pipe.writer(), {first, "\n", second, "\n"});
    const int flags = fcntl(pipe.writer(), F_GETFL);
    pipe.CloseWriter();
    drain.join();

    EXPECT_EQ(result, 0) << ErrorText(result);
    EXPECT_EQ((flags & O_NONBLOCK) != 0, c.nonblocking);
    EXPECT_EQ(received.size(), before.size() + first.size() + second.size() + 2);
    EXPECT_TRUE(received == before + first + "\n" + second + "\n");
  }
}

TEST(WriteAllTest, FullDeviceGivesEnospc) {
  int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (fd < 0) GTEST_SKIP() << "no /dev/full here";
  EXPECT_EQ(WriteAll(fd, {"some", " text\n"}), ENOSPC);
  close(fd);
}

TEST(WriteAllTest, ClosedDescriptorGivesEbadf) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  close(fds[0]);
  close(fds[1]);
  EXPECT_EQ(WriteAll(fds[1], {"text\n"}), EBADF);
}

// The fake system calls behind WriteAllThrough --------------------------------------------------

constexpr int kFakeFd = 42;

// One scripted answer of the fake writev: take at most `bytes` of what it is given (-1: all of
// it), or fail with `error` when it is non-zero.
struct WriteStep {
  ssize_t bytes = -1;
  int error = 0;
};

// The fake calls' state. The calls are plain functions, so it is static; each test resets it.
struct FakeOutput {
  std::vector<WriteStep> write_steps;  // answers in order; once used up, every call takes all
  std::vector<int> poll_errors;        // answers in order, 0 for ready; once used up, ready
  std::string calls;                   // 'W' for each writev, 'P' for each poll, in order
  std::vector<int> vector_counts;      // the count given to each writev
  std::string written;                 // what the writev calls took, in order
  bool bad_arguments = false;          // a call was given another descriptor or what to wait for
};
FakeOutput fake;

ssize_t FakeWritev(int fd, const iovec* vectors, int count) {
  const std::size_t index = fake.vector_counts.size();
  fake.calls += 'W';
  fake.vector_counts.push_back(count);
  if (fd != kFakeFd || count <= 0) fake.bad_arguments = true;
  const WriteStep step = index < fake.write_steps.size() ? fake.write_steps[index] : WriteStep{};
  if (step.error != 0) {
    errno = step.error;
    return -1;
  }
  std::size_t taken = 0;
  for (int i = 0; i < count; ++i) {
    std::size_t n = vectors[i].iov_len;
    if (step.bytes >= 0) n = std::min(n, static_cast<std::size_t>(step.bytes) - taken);
    fake.written.append(static_cast<const char*>(vectors[i].iov_base), n);
    taken += n;
  }
  return static_cast<ssize_t>(taken);
}

int FakePoll(pollfd* fds, nfds_t count, int timeout) {
  const std::size_t index = fake.calls.size() - std::ranges::count(fake.calls, 'W');
  fake.calls += 'P';
  if (count != 1 || fds[0].fd != kFakeFd || fds[0].events != POLLOUT || timeout != -1) {
    fake.bad_arguments = true;
  }
  if (index < fake.poll_errors.size() && fake.poll_errors[index] != 0) {
    errno = fake.poll_errors[index];
    return -1;
  }
  fds[0].revents = POLLOUT;
  return 1;
}

constexpr WriteCalls kFakeCalls = {.writev = FakeWritev, .poll = FakePoll};

struct ScriptCase {
  const char* name;
  std::vector<WriteStep> write_steps;
  std::vector<int> poll_errors;
  int result;
  std::string calls;
  std::size_t written;  // how many bytes of the text went out
};

// Four pieces that make 21 bytes: "GENERATED KEY\nABCDE \n".
const ScriptCase kScripts[] = {
    {"taken at once", {}, {}, 0, "W", 21},
    {"taken in parts, cut inside pieces",
     {{.bytes = 3}, {.bytes = 10}, {.bytes = 1}},
     {},
     0,
     "WWWW",
     21},
    {"interrupted write is made again",
     {{.error = EINTR}, {.bytes = 4}, {.error = EINTR}},
     {},
     0,
     "WWWW",
     21},
    {"full descriptor is waited for", {{.error = EAGAIN}}, {}, 0, "WPW", 21},
    {"waited for again after progress",
     {{.bytes = 4}, {.error = EAGAIN}, {.bytes = 2}, {.error = EWOULDBLOCK}},
     {},
     0,
     "WWPWWPW",
     21},
    {"interrupted wait is made again", {{.error = EAGAIN}}, {EINTR, EINTR}, 0, "WPPPW", 21},
    {"failed wait is the result", {{.bytes = 5}, {.error = EAGAIN}}, {ENOMEM}, ENOMEM, "WWP", 5},
    {"error after the wait is the result",
     {{.error = EAGAIN}, {.error = EPIPE}},
     {},
     EPIPE,
     "WPW",
     0},
    {"write taking nothing is EIO", {{.bytes = 0}}, {}, EIO, "W", 0},
    {"write taking nothing after progress is EIO", {{.bytes = 5}, {.bytes = 0}}, {}, EIO, "WW", 5},
    {"other errors are the result", {{.bytes = 3}, {.error = ENOSPC}}, {}, ENOSPC, "WW", 3},
};

TEST(WriteAllThroughTest, EachAnswerOfTheCallsIsHandled) {
  const std::string text = "GENERATED KEY\nABCDE \n";
  for (const ScriptCase& c : kScripts) {
    SCOPED_TRACE(c.name);
    fake = FakeOutput{};
    fake.write_steps = c.write_steps;
    fake.poll_errors = c.poll_errors;

    const int result =
        WriteAllThrough(kFakeCalls, kFakeFd, {"GENERATED", "", " KEY\n", "ABCDE ", "\n"});

    EXPECT_EQ(result, c.result) << ErrorText(result);
    EXPECT_EQ(fake.calls, c.calls);
    EXPECT_EQ(fake.written, text.substr(0, c.written));
    EXPECT_EQ(fake.vector_counts.empty() ? 0 : fake.vector_counts[0], 4)
        << "the empty piece is left out, the rest go together";
    EXPECT_FALSE(fake.bad_arguments);
  }
}

TEST(WriteAllThroughTest, NothingToWriteMakesNoCall) {
  fake = FakeOutput{};
  EXPECT_EQ(WriteAllThrough(kFakeCalls, kFakeFd, {}), 0);
  EXPECT_EQ(WriteAllThrough(kFakeCalls, kFakeFd, {"", ""}), 0);
  EXPECT_EQ(fake.calls, "");
}

// More pieces than one writev takes -------------------------------------------------------------

using PieceWriter = std::function<int(std::initializer_list<std::string_view>)>;

std::string Numbered(std::size_t i) { return std::to_string(i) + (i % 10 == 9 ? "\n" : ","); }

// Hands `write` the pieces Numbered(0), Numbered(1), ... as one list; returns what it returns.
template <std::size_t... I>
int WithNumberedPieces(const PieceWriter& write, std::index_sequence<I...> /*indexes*/) {
  const std::array<std::string, sizeof...(I)> pieces = {Numbered(I)...};
  return write({std::string_view(pieces[I])...});
}
template <std::size_t N>
int WithNumberedPieces(const PieceWriter& write) {
  return WithNumberedPieces(write, std::make_index_sequence<N>{});
}

struct ManyPiecesCase {
  std::size_t count;
  int (*write)(const PieceWriter&);
  std::vector<int> batches;  // the vector counts of the writev calls when each takes all
};

static_assert(kWriteAllBatch == 16, "the table below counts in batches of 16");
const ManyPiecesCase kManyPieces[] = {
    {1, WithNumberedPieces<1>, {1}},
    {15, WithNumberedPieces<15>, {15}},
    {16, WithNumberedPieces<16>, {16}},
    {17, WithNumberedPieces<17>, {16, 1}},
    {32, WithNumberedPieces<32>, {16, 16}},
    {33, WithNumberedPieces<33>, {16, 16, 1}},
    {100, WithNumberedPieces<100>, {16, 16, 16, 16, 16, 16, 4}},
};

std::string AllNumbered(std::size_t count) {
  std::string all;
  for (std::size_t i = 0; i < count; ++i) all += Numbered(i);
  return all;
}

TEST(WriteAllThroughTest, PiecesBeyondOneWritevGoInBatchesInOrder) {
  for (const ManyPiecesCase& c : kManyPieces) {
    SCOPED_TRACE(std::to_string(c.count) + " pieces");
    fake = FakeOutput{};
    EXPECT_EQ(c.write([](auto pieces) { return WriteAllThrough(kFakeCalls, kFakeFd, pieces); }), 0);
    EXPECT_EQ(fake.vector_counts, c.batches);
    EXPECT_EQ(fake.written, AllNumbered(c.count));
  }
}

TEST(WriteAllThroughTest, PartialWritesAcrossBatchesStayInOrder) {
  for (const ManyPiecesCase& c : kManyPieces) {
    SCOPED_TRACE(std::to_string(c.count) + " pieces");
    fake = FakeOutput{};
    // Five bytes a call, with a full descriptor now and then: cuts fall inside pieces and across
    // the ends of batches.
    for (int i = 0; i < 200; ++i) {
      fake.write_steps.push_back(i % 7 == 3 ? WriteStep{.error = EAGAIN} : WriteStep{.bytes = 5});
    }
    EXPECT_EQ(c.write([](auto pieces) { return WriteAllThrough(kFakeCalls, kFakeFd, pieces); }), 0);
    EXPECT_EQ(fake.written, AllNumbered(c.count));
    EXPECT_LE(*std::ranges::max_element(fake.vector_counts), static_cast<int>(kWriteAllBatch));
    EXPECT_FALSE(fake.bad_arguments);
  }
}

TEST(WriteAllTest, ManyPiecesReachAPipeInOrder) {
  for (const ManyPiecesCase& c : kManyPieces) {
    SCOPED_TRACE(std::to_string(c.count) + " pieces");
    Pipe pipe;
    EXPECT_EQ(c.write([&pipe](auto pieces) { return WriteAll(pipe.writer(), pieces); }), 0);
    pipe.CloseWriter();
    EXPECT_EQ(pipe.ReadToEnd(), AllNumbered(c.count));
  }
}

}  // namespace
}  // namespace otpad

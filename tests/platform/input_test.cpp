// SPDX-License-Identifier: MIT
#include "platform/input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace otpad {
namespace {

// A pipe that a thread of its own writes `text` to, `piece` bytes at a time, and then closes: each
// read(2) of it brings one piece or little more.
class PipeOf {
 public:
  PipeOf(const std::string& text, std::size_t piece) {
    EXPECT_EQ(pipe2(fds_, O_CLOEXEC), 0);
    writer_ = std::thread([this, text, piece] {
      for (std::size_t done = 0; done < text.size(); done += piece) {
        const std::size_t n = std::min(piece, text.size() - done);
        EXPECT_EQ(write(fds_[1], text.data() + done, n), static_cast<ssize_t>(n));
        std::this_thread::yield();
      }
      close(fds_[1]);
    });
  }
  PipeOf(const PipeOf&) = delete;
  PipeOf& operator=(const PipeOf&) = delete;
  ~PipeOf() {
    writer_.join();
    close(fds_[0]);
  }
  int reader() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
  std::thread writer_;
};

TEST(ReadFull, FillsTheBufferFromManyShortReads) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "ABCDE FGHIJ ";
  PipeOf pipe(text, 7);
  std::vector<char> buffer(text.size() - 100);
  const ReadOutcome first = ReadFull(pipe.reader(), buffer);
  EXPECT_EQ(first.error, 0);
  ASSERT_EQ(first.bytes, buffer.size());
  EXPECT_EQ(std::string(buffer.data(), first.bytes), text.substr(0, buffer.size()));
  // The rest, and then the end of the input, which leaves the buffer short.
  const ReadOutcome rest = ReadFull(pipe.reader(), buffer);
  EXPECT_EQ(rest.error, 0);
  ASSERT_EQ(rest.bytes, 100u);
  EXPECT_EQ(std::string(buffer.data(), rest.bytes), text.substr(text.size() - 100));
  EXPECT_EQ(ReadFull(pipe.reader(), buffer).bytes, 0u);
}

TEST(ReadFull, SaysWhyAReadFailed) {
  std::vector<char> buffer(16);
  const ReadOutcome outcome = ReadFull(-1, buffer);
  EXPECT_EQ(outcome.bytes, 0u);
  EXPECT_EQ(outcome.error, EBADF);
}

}  // namespace
}  // namespace otpad

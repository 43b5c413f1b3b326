#include "platform/output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

namespace otpad {
namespace {

// A pipe whose ends are closed when the test is done with them.
class PipeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe2(fds_, O_CLOEXEC), 0); }
  void TearDown() override {
    CloseWriter();
    if (fds_[0] >= 0) close(fds_[0]);
  }
  void CloseWriter() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }
  // Everything the pipe holds until the writer's end is closed.
  std::string ReadToEnd() {
    std::string all;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fds_[0], buffer, sizeof buffer)) != 0) {
      if (n < 0) {
        if (errno == EINTR) continue;
        ADD_FAILURE() << "read: " << errno;
        break;
      }
      all.append(buffer, static_cast<std::size_t>(n));
    }
    return all;
  }

  int reader() const { return fds_[0]; }
  int writer() const { return fds_[1]; }

 private:
  int fds_[2] = {-1, -1};
};

TEST_F(PipeTest, PiecesArriveInOrderAndWhole) {
  ASSERT_EQ(WriteAll(writer(), {"GENERATED", "", " KEY\n", "ABCDE ", "\n"}), 0);
  CloseWriter();
  EXPECT_EQ(ReadToEnd(), "GENERATED KEY\nABCDE \n");
}

TEST_F(PipeTest, PartialWritesAreContinued) {
  // Far more than a pipe holds, so the kernel takes it in pieces; the cut falls inside pieces.
  std::string first(3 * 1024 * 1024 + 17, 'x');
  for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<char>('A' + i % 26);
  std::string second(2 * 1024 * 1024 + 5, '0');
  for (std::size_t i = 0; i < second.size(); ++i) second[i] = static_cast<char>('0' + i % 10);

  std::string received;
  std::thread drain([&] { received = ReadToEnd(); });
  int result = WriteAll(writer(), {first, "\n", second, "\n"});
  CloseWriter();
  drain.join();

  EXPECT_EQ(result, 0);
  ASSERT_EQ(received.size(), first.size() + second.size() + 2);
  EXPECT_TRUE(received == first + "\n" + second + "\n");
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

}  // namespace
}  // namespace otpad

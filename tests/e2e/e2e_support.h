// SPDX-License-Identifier: MIT
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace otpad::testing {

// The option list as the program prints it, and the usage text when started as "prog".
inline const std::string kOptionList =
    "  -chunks int\n"
    "    \tSpecify the amount of chunks to generate (default 200)\n"
    "  -decrypt string\n"
    "    \tSpecify a message you wish to decrypt (use quotes if you have spaces)\n"
    "  -encrypt string\n"
    "    \tSpecify a message you wish to encrypt (use quotes if you have spaces)\n"
    "  -generate\n"
    "    \tGenerate a new One-Time Pad using CSPRNG\n"
    "  -key string\n"
    "    \tThe specify a key for encryption (optional) and decryption (required) (use quotes if "
    "you have spaces)\n";
inline const std::string kUsage = "Usage of prog:\n" + kOptionList;

// An argument list as a trace line, each argument in brackets so empty ones show.
inline std::string Describe(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += "[" + arg + "] ";
  return text;
}

// A file holding `bytes`, to stand in for /dev/urandom; removed again with the object.
class DeviceFile {
 public:
  explicit DeviceFile(std::string_view bytes)
      : path_(::testing::TempDir() + "/urandom." + std::to_string(getpid()) + "." +
              std::to_string(bytes.size())) {
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0) << path_;
    if (fd >= 0) {
      EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      close(fd);
    }
  }
  DeviceFile(const DeviceFile&) = delete;
  DeviceFile& operator=(const DeviceFile&) = delete;
  ~DeviceFile() { unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace otpad::testing

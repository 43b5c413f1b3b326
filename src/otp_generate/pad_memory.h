// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

namespace otpad {

// The text of a pad in memory of its own, which nothing but the kernel zeroes before the text is
// written. A pad of kOwnMappingFrom bytes or more has a mapping of its own, in whole 2 MiB pages
// on a 2 MiB boundary, advised onto huge pages, so that none of it misses them. Move-only.
class PadText {
 public:
  static constexpr std::size_t kOwnMappingFrom = std::size_t{256} << 10;

  // Memory for a text of `size` bytes, which the caller writes whole before it reads text();
  // std::bad_alloc when there is none.
  static PadText Allocate(std::size_t size);

  PadText() = default;
  PadText(PadText&& other) noexcept;
  PadText& operator=(PadText&& other) noexcept;
  PadText(const PadText&) = delete;
  PadText& operator=(const PadText&) = delete;
  ~PadText();

  // The text's bytes, to be written.
  char* data() { return data_; }
  std::string_view text() const { return {data_, size_}; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // the length of its own mapping, or 0 when it came from new[]
};

}  // namespace otpad

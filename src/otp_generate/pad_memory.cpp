// SPDX-License-Identifier: MIT
#include "otp_generate/pad_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <utility>

namespace otpad {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// From PadText::kOwnMappingFrom on a pad gets a mapping of its own on huge pages: one huge page
// costs less to fault in and zero than the 4 KiB pages it replaces from about an eighth used.
static_assert(PadText::kOwnMappingFrom == kHugePage / 8);

}  // namespace

PadText PadText::Allocate(std::size_t size) {
  PadText pad;
  if (size < kOwnMappingFrom) {
    pad.data_ = new char[size];
    pad.size_ = size;
    return pad;
  }
  // Whole huge pages, on a huge page boundary: map a huge page more and cut off what lies
  // outside the boundaries.
  const std::size_t mapped = (size + kHugePage - 1) / kHugePage * kHugePage;
  void* const region =
      mmap(nullptr, mapped + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) throw std::bad_alloc();
  const auto begin = reinterpret_cast<std::uintptr_t>(region);
  const std::uintptr_t aligned = (begin + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
  if (aligned > begin) munmap(region, aligned - begin);
  munmap(reinterpret_cast<void*>(aligned + mapped), begin + kHugePage - aligned);
  pad.data_ = reinterpret_cast<char*>(aligned);
  pad.size_ = size;
  pad.mapped_ = mapped;
  // Only advice: if the kernel will not, the pad is built the same way on small pages.
  madvise(pad.data_, mapped, MADV_HUGEPAGE);
  return pad;
}

PadText::PadText(PadText&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

PadText& PadText::operator=(PadText&& other) noexcept {
  PadText old(std::move(*this));
  data_ = std::exchange(other.data_, nullptr);
  size_ = std::exchange(other.size_, 0);
  mapped_ = std::exchange(other.mapped_, 0);
  return *this;
}

PadText::~PadText() {
  if (mapped_ != 0) {
    munmap(data_, mapped_);
  } else {
    delete[] data_;
  }
}

}  // namespace otpad

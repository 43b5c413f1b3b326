// SPDX-License-Identifier: MIT
#include "platform/vdso_getrandom.h"

#include <elf.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace otpad {
namespace {

using VdsoFunction = ssize_t (*)(void* buffer, std::size_t length, unsigned int flags, void* state,
                                 std::size_t state_size);

// What the vDSO says about the state it needs, when asked with the kernel's query arguments.
struct StateParams {
  std::uint32_t size;
  std::uint32_t mmap_prot;
  std::uint32_t mmap_flags;
  std::uint32_t reserved[13];
};

// The address of a function the vDSO exports, or nullptr. Reads the vDSO's own ELF image; only
// its SysV hash table is used for the symbol count, which x86-64 kernels always provide.
void* FindVdsoFunction(const char* name) {
  const auto base = static_cast<std::uintptr_t>(getauxval(AT_SYSINFO_EHDR));
  if (base == 0) return nullptr;
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(base);
  if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
      header->e_ident[EI_CLASS] != ELFCLASS64) {
    return nullptr;
  }

  const auto* segments = reinterpret_cast<const Elf64_Phdr*>(base + header->e_phoff);
  std::uintptr_t load_offset = 0;
  bool loaded = false;
  const Elf64_Dyn* dynamic = nullptr;
  for (int i = 0; i < header->e_phnum; ++i) {
    if (segments[i].p_type == PT_LOAD && !loaded) {
      load_offset = base + segments[i].p_offset - segments[i].p_vaddr;
      loaded = true;
    } else if (segments[i].p_type == PT_DYNAMIC) {
      dynamic = reinterpret_cast<const Elf64_Dyn*>(base + segments[i].p_offset);
    }
  }
  if (!loaded || dynamic == nullptr) return nullptr;

  const Elf64_Sym* symbols = nullptr;
  const char* names = nullptr;
  const Elf64_Word* hash = nullptr;
  for (const Elf64_Dyn* entry = dynamic; entry->d_tag != DT_NULL; ++entry) {
    const std::uintptr_t address = load_offset + entry->d_un.d_ptr;
    if (entry->d_tag == DT_SYMTAB) symbols = reinterpret_cast<const Elf64_Sym*>(address);
    if (entry->d_tag == DT_STRTAB) names = reinterpret_cast<const char*>(address);
    if (entry->d_tag == DT_HASH) hash = reinterpret_cast<const Elf64_Word*>(address);
  }
  if (symbols == nullptr || names == nullptr || hash == nullptr) return nullptr;

  const Elf64_Word symbol_count = hash[1];  // the hash table's chain count
  for (Elf64_Word i = 0; i < symbol_count; ++i) {
    const Elf64_Sym& symbol = symbols[i];
    if (ELF64_ST_TYPE(symbol.st_info) == STT_FUNC && symbol.st_shndx != SHN_UNDEF &&
        std::strcmp(names + symbol.st_name, name) == 0) {
      return reinterpret_cast<void*>(load_offset + symbol.st_value);
    }
  }
  return nullptr;
}

struct Vdso {
  VdsoFunction getrandom = nullptr;
  void* state = nullptr;
  std::size_t state_size = 0;
};

Vdso LoadVdso() {
  const auto getrandom = reinterpret_cast<VdsoFunction>(FindVdsoFunction("__vdso_getrandom"));
  if (getrandom == nullptr) return {};
  // No buffer, no length, no flags and a state size of ~0: the vDSO describes its state.
  StateParams params{};
  if (getrandom(nullptr, 0, 0, &params, ~std::size_t{0}) != 0) return {};
  // A state must not cross a page boundary, so it gets a page of its own.
  const long page_size = sysconf(_SC_PAGESIZE);
  if (params.size == 0 || page_size <= 0 || params.size > static_cast<unsigned long>(page_size)) {
    return {};
  }
  void* state =
      mmap(nullptr, static_cast<std::size_t>(page_size), static_cast<int>(params.mmap_prot),
           static_cast<int>(params.mmap_flags), -1, 0);
  if (state == MAP_FAILED) return {};
  return {getrandom, state, params.size};
}

}  // namespace

ssize_t VdsoGetrandom(void* buffer, std::size_t length, unsigned int flags) {
  static const Vdso vdso = LoadVdso();
  if (vdso.getrandom == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  const ssize_t result = vdso.getrandom(buffer, length, flags, vdso.state, vdso.state_size);
  if (result < 0) {
    errno = static_cast<int>(-result);
    return -1;
  }
  return result;
}

}  // namespace otpad

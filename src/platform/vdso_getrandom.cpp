// SPDX-License-Identifier: MIT
#include "platform/vdso_getrandom.h"

#include <elf.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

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

// The dynamic tables of a vDSO's ELF image, at their addresses in this process.
struct DynamicTables {
  std::uintptr_t load_offset = 0;  // added to an address in the image: one in this process
  const Elf64_Sym* symbols = nullptr;
  const char* names = nullptr;
  const Elf64_Word* hash = nullptr;
  const Elf64_Versym* symbol_versions = nullptr;  // these two only where symbols are versioned
  const Elf64_Verdef* versions = nullptr;
};

// The tables of the 64-bit image at `image`, or nullopt where it lacks one that is needed. Only
// the SysV hash table is used, for the symbol count: a vDSO without one is not used.
std::optional<DynamicTables> ReadDynamicTables(std::uintptr_t image) {
  if (image == 0) return std::nullopt;
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image);
  if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
      header->e_ident[EI_CLASS] != ELFCLASS64) {
    return std::nullopt;
  }

  const auto* segments = reinterpret_cast<const Elf64_Phdr*>(image + header->e_phoff);
  DynamicTables tables;
  bool loaded = false;
  const Elf64_Dyn* dynamic = nullptr;
  for (int i = 0; i < header->e_phnum; ++i) {
    if (segments[i].p_type == PT_LOAD && !loaded) {
      tables.load_offset = image + segments[i].p_offset - segments[i].p_vaddr;
      loaded = true;
    } else if (segments[i].p_type == PT_DYNAMIC) {
      dynamic = reinterpret_cast<const Elf64_Dyn*>(image + segments[i].p_offset);
    }
  }
  if (!loaded || dynamic == nullptr) return std::nullopt;

  for (const Elf64_Dyn* entry = dynamic; entry->d_tag != DT_NULL; ++entry) {
    const std::uintptr_t address = tables.load_offset + entry->d_un.d_ptr;
    switch (entry->d_tag) {
      case DT_SYMTAB:
        tables.symbols = reinterpret_cast<const Elf64_Sym*>(address);
        break;
      case DT_STRTAB:
        tables.names = reinterpret_cast<const char*>(address);
        break;
      case DT_HASH:
        tables.hash = reinterpret_cast<const Elf64_Word*>(address);
        break;
      case DT_VERSYM:
        tables.symbol_versions = reinterpret_cast<const Elf64_Versym*>(address);
        break;
      case DT_VERDEF:
        tables.versions = reinterpret_cast<const Elf64_Verdef*>(address);
        break;
      default:
        break;
    }
  }
  if (tables.symbols == nullptr || tables.names == nullptr || tables.hash == nullptr) {
    return std::nullopt;
  }
  return tables;
}

// The symbol version of entry `index` of the symbol table, or nullopt where it has none. An
// unversioned symbol's is the image's own name (linux-vdso.so.1, say).
std::optional<std::string_view> SymbolVersion(const DynamicTables& tables, Elf64_Word index) {
  if (tables.symbol_versions == nullptr || tables.versions == nullptr) return std::nullopt;
  const Elf64_Half version_index = tables.symbol_versions[index] & 0x7fff;  // less "hidden"
  for (const Elf64_Verdef* version = tables.versions;;
       version = reinterpret_cast<const Elf64_Verdef*>(reinterpret_cast<const char*>(version) +
                                                       version->vd_next)) {
    if (version->vd_ndx == version_index) {
      const auto* aux = reinterpret_cast<const Elf64_Verdaux*>(
          reinterpret_cast<const char*>(version) + version->vd_aux);
      return std::string_view(tables.names + aux->vda_name);
    }
    if (version->vd_next == 0) return std::nullopt;
  }
}

}  // namespace

std::optional<VdsoNaming> ThisMachinesVdsoNaming() {
  // The prefix and version of the vDSO's functions on each machine, as the vDSO(7) manual page
  // lists them; a later function such as getrandom goes into the same version.
#if defined(__x86_64__)
  return VdsoNaming{.prefix = "__vdso_", .version = "LINUX_2.6"};
#elif defined(__aarch64__)
  return VdsoNaming{.prefix = "__kernel_", .version = "LINUX_2.6.39"};
#elif defined(__s390x__)
  return VdsoNaming{.prefix = "__kernel_", .version = "LINUX_2.6.29"};
#elif defined(__riscv) && __riscv_xlen == 64
  return VdsoNaming{.prefix = "__vdso_", .version = "LINUX_4.15"};
#elif defined(__loongarch64)
  // Its version is not in the manual page, so any version will do.
  return VdsoNaming{.prefix = "__vdso_", .version = ""};
#else
  // powerpc64's vDSO (__kernel_getrandom, LINUX_2.6.15) reports a failure as the system call
  // does, with a positive errno and a flag in the condition register that a call from C cannot
  // see: a failure would read as bytes written. 32-bit machines have 32-bit vDSO images.
  return std::nullopt;
#endif
}

void* FindVdsoFunction(std::uintptr_t image, const VdsoNaming& naming, std::string_view function) {
  const std::optional<DynamicTables> tables = ReadDynamicTables(image);
  if (!tables) return nullptr;
  const bool check_version =
      !naming.version.empty() && tables->symbol_versions != nullptr && tables->versions != nullptr;
  const Elf64_Word symbol_count = tables->hash[1];  // the hash table's chain count
  for (Elf64_Word i = 0; i < symbol_count; ++i) {
    const Elf64_Sym& symbol = tables->symbols[i];
    const std::string_view name = tables->names + symbol.st_name;
    if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_shndx == SHN_UNDEF ||
        !name.starts_with(naming.prefix) || name.substr(naming.prefix.size()) != function) {
      continue;
    }
    if (check_version && SymbolVersion(*tables, i) != naming.version) continue;
    return reinterpret_cast<void*>(tables->load_offset + symbol.st_value);
  }
  return nullptr;
}

namespace {

struct Vdso {
  VdsoFunction getrandom = nullptr;
  void* state = nullptr;
  std::size_t state_size = 0;
};

Vdso LoadVdso() {
  const std::optional<VdsoNaming> naming = ThisMachinesVdsoNaming();
  if (!naming) return {};
  const auto getrandom = reinterpret_cast<VdsoFunction>(
      FindVdsoFunction(getauxval(AT_SYSINFO_EHDR), *naming, "getrandom"));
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

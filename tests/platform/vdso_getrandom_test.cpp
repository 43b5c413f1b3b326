// SPDX-License-Identifier: MIT
#include "platform/vdso_getrandom.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <sys/auxv.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace otpad {
namespace {

// Skips the test on kernels whose vDSO has no getrandom (before Linux 6.11): every call then
// fails with ENOSYS, which is what SecureRandom falls back on.
#define SKIP_WITHOUT_VDSO_GETRANDOM()                        \
  do {                                                       \
    std::uint8_t probe;                                      \
    if (VdsoGetrandom(&probe, 1, 0) < 0) {                   \
      ASSERT_EQ(errno, ENOSYS);                              \
      GTEST_SKIP() << "this kernel's vDSO has no getrandom"; \
    }                                                        \
  } while (false)

TEST(VdsoGetrandomTest, FillsRequestsOfEverySize) {
  SKIP_WITHOUT_VDSO_GETRANDOM();
  for (std::size_t size : {std::size_t{1}, std::size_t{31}, std::size_t{4096},
                           std::size_t{64 * 1024}, std::size_t{1 << 20}}) {
    SCOPED_TRACE(size);
    // Two fills of the same buffer that start from zeros: each must change most of it.
    std::vector<std::uint8_t> first(size + 1, 0), second(size + 1, 0);
    ASSERT_EQ(VdsoGetrandom(first.data(), size, 0), static_cast<ssize_t>(size));
    ASSERT_EQ(VdsoGetrandom(second.data(), size, 0), static_cast<ssize_t>(size));
    EXPECT_EQ(first.back(), 0) << "wrote past the end";
    if (size >= 31) {
      EXPECT_NE(first, second);
      EXPECT_LT(std::count(first.begin(), first.end() - 1, 0),
                static_cast<std::ptrdiff_t>(size / 64 + 8));
    }
  }
}

TEST(VdsoGetrandomTest, EmptyRequestGivesZero) {
  SKIP_WITHOUT_VDSO_GETRANDOM();
  EXPECT_EQ(VdsoGetrandom(nullptr, 0, 0), 0);
}

// Unknown flags go to the kernel, which refuses them as the system call does.
TEST(VdsoGetrandomTest, BadFlagsFailAsTheSystemCallDoes) {
  SKIP_WITHOUT_VDSO_GETRANDOM();
  std::uint8_t byte;
  EXPECT_EQ(VdsoGetrandom(&byte, 1, 0x80000000u), -1);
  EXPECT_EQ(errno, EINVAL);
}

// A vDSO-like ELF image in memory: the tables FindVdsoFunction reads, laid out as a linker would,
// loaded at the virtual address kLoadAddress.
class FakeVdso {
 public:
  static constexpr std::uint64_t kLoadAddress = 0x1000;
  struct Symbol {
    std::string name;
    unsigned char type;
    Elf64_Half section;
    Elf64_Versym version;  // an index into the versions below, 2 and up, maybe with the hidden bit
    std::uint64_t offset;  // from the start of the image
  };
  struct Options {
    unsigned char elf_class = ELFCLASS64;
    bool hash = true;
    bool versions = true;
  };

  FakeVdso(const std::vector<Symbol>& symbols, const std::vector<std::string>& versions,
           Options options) {
    std::string names(1, '\0');
    auto add_name = [&names](const std::string& name) {
      const auto at = static_cast<Elf64_Word>(names.size());
      names += name;
      names += '\0';
      return at;
    };
    std::vector<Elf64_Sym> table(1);  // entry 0 is the null symbol
    std::vector<Elf64_Versym> table_versions = {0};
    for (const Symbol& symbol : symbols) {
      Elf64_Sym entry{};
      entry.st_name = add_name(symbol.name);
      entry.st_info = ELF64_ST_INFO(STB_GLOBAL, symbol.type);
      entry.st_shndx = symbol.section;
      entry.st_value = kLoadAddress + symbol.offset;
      table.push_back(entry);
      table_versions.push_back(symbol.version);
    }
    // The base version (the image's own name) first, then the versions from index 2 on.
    std::vector<std::uint8_t> definitions;
    std::vector<std::string> all_versions = {"linux-vdso.so.1"};
    all_versions.insert(all_versions.end(), versions.begin(), versions.end());
    for (std::size_t i = 0; i < all_versions.size(); ++i) {
      Elf64_Verdef definition{};
      definition.vd_version = VER_DEF_CURRENT;
      definition.vd_flags = i == 0 ? VER_FLG_BASE : 0;
      definition.vd_ndx = static_cast<Elf64_Half>(i + 1);
      definition.vd_cnt = 1;
      definition.vd_aux = sizeof(Elf64_Verdef);
      definition.vd_next =
          i + 1 < all_versions.size() ? sizeof(Elf64_Verdef) + sizeof(Elf64_Verdaux) : 0;
      Elf64_Verdaux aux{};
      aux.vda_name = add_name(all_versions[i]);
      Append(definitions, &definition, sizeof definition);
      Append(definitions, &aux, sizeof aux);
    }
    // One bucket, and every symbol in its chain: only the chain count matters here.
    std::vector<Elf64_Word> hash = {1, static_cast<Elf64_Word>(table.size()), 0};
    hash.resize(2 + 1 + table.size(), 0);

    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = options.elf_class;
    header.e_phoff = sizeof(Elf64_Ehdr);
    header.e_phnum = 2;
    const std::size_t symbols_at = Align(sizeof header + 2 * sizeof(Elf64_Phdr));
    const std::size_t names_at = Align(symbols_at + table.size() * sizeof(Elf64_Sym));
    const std::size_t hash_at = Align(names_at + names.size());
    const std::size_t versym_at = Align(hash_at + hash.size() * sizeof(Elf64_Word));
    const std::size_t verdef_at = Align(versym_at + table_versions.size() * sizeof(Elf64_Versym));
    const std::size_t dynamic_at = Align(verdef_at + definitions.size());
    std::vector<Elf64_Dyn> dynamic;
    auto add_entry = [&dynamic](Elf64_Sxword tag, std::size_t at) {
      Elf64_Dyn entry{};
      entry.d_tag = tag;
      entry.d_un.d_ptr = kLoadAddress + at;
      dynamic.push_back(entry);
    };
    add_entry(DT_SYMTAB, symbols_at);
    add_entry(DT_STRTAB, names_at);
    if (options.hash) add_entry(DT_HASH, hash_at);
    if (options.versions) {
      add_entry(DT_VERSYM, versym_at);
      add_entry(DT_VERDEF, verdef_at);
    }
    dynamic.push_back(Elf64_Dyn{});  // DT_NULL
    Elf64_Phdr segments[2]{};
    segments[0].p_type = PT_LOAD;
    segments[0].p_vaddr = kLoadAddress;
    segments[1].p_type = PT_DYNAMIC;
    segments[1].p_offset = dynamic_at;
    segments[1].p_vaddr = kLoadAddress + dynamic_at;

    image_.resize((dynamic_at + dynamic.size() * sizeof(Elf64_Dyn)) / sizeof(std::uint64_t) + 1);
    Put(0, &header, sizeof header);
    Put(sizeof header, segments, sizeof segments);
    Put(symbols_at, table.data(), table.size() * sizeof(Elf64_Sym));
    Put(names_at, names.data(), names.size());
    Put(hash_at, hash.data(), hash.size() * sizeof(Elf64_Word));
    Put(versym_at, table_versions.data(), table_versions.size() * sizeof(Elf64_Versym));
    Put(verdef_at, definitions.data(), definitions.size());
    Put(dynamic_at, dynamic.data(), dynamic.size() * sizeof(Elf64_Dyn));
  }

  std::uintptr_t base() const { return reinterpret_cast<std::uintptr_t>(image_.data()); }

 private:
  static std::size_t Align(std::size_t at) { return (at + 7) / 8 * 8; }
  static void Append(std::vector<std::uint8_t>& bytes, const void* data, std::size_t size) {
    const auto* begin = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), begin, begin + size);
  }
  void Put(std::size_t at, const void* data, std::size_t size) {
    std::memcpy(reinterpret_cast<char*>(image_.data()) + at, data, size);
  }

  std::vector<std::uint64_t> image_;  // 8-byte aligned, as the structures need
};

// Versions 2 and 3 of the fake image.
const std::vector<std::string> kVersions = {"LINUX_2.6", "LINUX_2.6.39"};
constexpr Elf64_Versym kHidden = 0x8000;
const std::vector<FakeVdso::Symbol> kSymbols = {
    {"__vdso_getrandom", STT_FUNC, 1, 2, 0x100},
    {"__kernel_getrandom", STT_FUNC, 1, 3, 0x200},
    {"__vdso_clock_gettime", STT_FUNC, 1, 3 | kHidden, 0x300},
    {"__vdso_time", STT_OBJECT, 1, 2, 0x400},
    {"__vdso_getcpu", STT_FUNC, SHN_UNDEF, 2, 0x500},
    // The same name again in another version.
    {"__kernel_getrandom", STT_FUNC, 1, 2, 0x600},
};

struct LookupCase {
  VdsoNaming naming;
  std::string_view function;
  std::uint64_t offset;  // 0: not found
};

TEST(FindVdsoFunctionTest, FindsAFunctionByPrefixNameAndVersion) {
  const FakeVdso vdso(kSymbols, kVersions, {});
  const LookupCase kCases[] = {
      {{"__vdso_", "LINUX_2.6"}, "getrandom", 0x100},
      {{"__vdso_", "LINUX_2.6.39"}, "getrandom", 0},
      {{"__vdso_", "LINUX"}, "getrandom", 0},
      {{"__vdso_", ""}, "getrandom", 0x100},
      {{"__kernel_", "LINUX_2.6.39"}, "getrandom", 0x200},
      {{"__kernel_", "LINUX_2.6"}, "getrandom", 0x600},
      {{"__kernel_", "LINUX_2.6.29"}, "getrandom", 0},
      {{"__vdso_", "LINUX_2.6.39"}, "clock_gettime", 0x300},
      {{"__vdso_", "LINUX_2.6"}, "clock_gettime", 0},
      {{"__vdso_", "LINUX_2.6"}, "time", 0},
      {{"__vdso_", "LINUX_2.6"}, "getcpu", 0},
      {{"__vdso_", "LINUX_2.6"}, "getrando", 0},
      {{"__vdso_", "LINUX_2.6"}, "getrandom2", 0},
      {{"__kernel_", "LINUX_2.6"}, "clock_gettime", 0},
  };
  for (const LookupCase& c : kCases) {
    SCOPED_TRACE(std::string(c.naming.prefix) + std::string(c.function) + "@" +
                 std::string(c.naming.version));
    void* const expected =
        c.offset == 0 ? nullptr : reinterpret_cast<void*>(vdso.base() + c.offset);
    EXPECT_EQ(FindVdsoFunction(vdso.base(), c.naming, c.function), expected);
  }
}

TEST(FindVdsoFunctionTest, WithoutVersionTablesTheNameDecides) {
  const FakeVdso vdso(kSymbols, kVersions, {.versions = false});
  EXPECT_EQ(FindVdsoFunction(vdso.base(), {"__vdso_", "LINUX_2.6.39"}, "getrandom"),
            reinterpret_cast<void*>(vdso.base() + 0x100));
}

TEST(FindVdsoFunctionTest, ImagesItCannotReadFindNothing) {
  EXPECT_EQ(FindVdsoFunction(0, {"__vdso_", "LINUX_2.6"}, "getrandom"), nullptr);
  const FakeVdso elf32(kSymbols, kVersions, {.elf_class = ELFCLASS32});
  EXPECT_EQ(FindVdsoFunction(elf32.base(), {"__vdso_", "LINUX_2.6"}, "getrandom"), nullptr);
  const FakeVdso no_hash(kSymbols, kVersions, {.hash = false});
  EXPECT_EQ(FindVdsoFunction(no_hash.base(), {"__vdso_", "LINUX_2.6"}, "getrandom"), nullptr);
}

// Every vDSO has clock_gettime, in the same version as its other functions: found with this
// machine's naming, it shows the prefix and the version right for the running kernel.
TEST(VdsoNamingTest, FindsClockGettimeInThisMachinesVdso) {
  const std::optional<VdsoNaming> naming = ThisMachinesVdsoNaming();
  if (!naming) GTEST_SKIP() << "no vDSO function is called on this machine";
  const auto image = static_cast<std::uintptr_t>(getauxval(AT_SYSINFO_EHDR));
  if (image == 0) GTEST_SKIP() << "no vDSO is mapped (as under qemu-user)";
  EXPECT_NE(FindVdsoFunction(image, *naming, "clock_gettime"), nullptr)
      << naming->prefix << "clock_gettime@" << naming->version;
}

// On x86-64 the vDSO has had getrandom since Linux 6.11, so there the fast path must be found.
TEST(VdsoNamingTest, X86VdsoHasGetrandomFromLinux611) {
#if defined(__x86_64__) && defined(__LP64__)
  utsname name{};
  ASSERT_EQ(uname(&name), 0);
  int major = 0;
  int minor = 0;
  ASSERT_EQ(std::sscanf(name.release, "%d.%d", &major, &minor), 2) << name.release;
  if (major < 6 || (major == 6 && minor < 11)) GTEST_SKIP() << "Linux " << name.release;
  if (getauxval(AT_SYSINFO_EHDR) == 0) GTEST_SKIP() << "no vDSO is mapped";
  std::uint8_t byte;
  EXPECT_EQ(VdsoGetrandom(&byte, 1, 0), 1) << std::strerror(errno);
#else
  GTEST_SKIP() << "not x86-64";
#endif
}

}  // namespace
}  // namespace otpad

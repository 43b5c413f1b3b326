// SPDX-License-Identifier: MIT
// floor vdso|syscall CHUNKS [BYTES]: the least work any generator of a pad of CHUNKS chunks must
// do, as a yardstick. It fetches the fewest random bytes such a pad could be made from, ceil(5 *
// CHUNKS * log2(36) / 8), through the vDSO's getrandom or the getrandom system call (the kernel's
// one generator either way; which is faster depends on the kernel) in 64 KiB requests into one
// reused buffer; stores the pad's 6 * CHUNKS + 1 bytes of text once, a piece after each request
// while that piece is in the cache, into a 2 MiB-aligned buffer advised onto huge pages; and
// writes the text with one write. What it stores is not a pad: turning random bytes into symbols is
// the work it leaves out. With BYTES, it fetches BYTES random bytes a chunk instead: the floor of a
// generator that draws that many. otpad draws a 32-bit word a chunk and replaces one word in
// 2298, 4.0017 bytes a chunk.

#include <elf.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>

typedef ssize_t (*vdso_getrandom_fn)(void* buffer, size_t length, unsigned flags, void* state,
                                     size_t state_size);

// The address of a function the vDSO exports, or NULL; read as otpad reads it.
static void* find_vdso_function(const char* name) {
  const uintptr_t base = (uintptr_t)getauxval(AT_SYSINFO_EHDR);
  if (base == 0) return NULL;
  const Elf64_Ehdr* header = (const Elf64_Ehdr*)base;
  if (memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64) {
    return NULL;
  }
  const Elf64_Phdr* segments = (const Elf64_Phdr*)(base + header->e_phoff);
  uintptr_t load_offset = 0;
  int loaded = 0;
  const Elf64_Dyn* dynamic = NULL;
  for (int i = 0; i < header->e_phnum; ++i) {
    if (segments[i].p_type == PT_LOAD && !loaded) {
      load_offset = base + segments[i].p_offset - segments[i].p_vaddr;
      loaded = 1;
    } else if (segments[i].p_type == PT_DYNAMIC) {
      dynamic = (const Elf64_Dyn*)(base + segments[i].p_offset);
    }
  }
  if (!loaded || dynamic == NULL) return NULL;
  const Elf64_Sym* symbols = NULL;
  const char* names = NULL;
  const Elf64_Word* hash = NULL;
  for (const Elf64_Dyn* entry = dynamic; entry->d_tag != DT_NULL; ++entry) {
    const uintptr_t address = load_offset + entry->d_un.d_ptr;
    if (entry->d_tag == DT_SYMTAB) symbols = (const Elf64_Sym*)address;
    if (entry->d_tag == DT_STRTAB) names = (const char*)address;
    if (entry->d_tag == DT_HASH) hash = (const Elf64_Word*)address;
  }
  if (symbols == NULL || names == NULL || hash == NULL) return NULL;
  for (Elf64_Word i = 0; i < hash[1]; ++i) {
    if (ELF64_ST_TYPE(symbols[i].st_info) == STT_FUNC && symbols[i].st_shndx != SHN_UNDEF &&
        strcmp(names + symbols[i].st_name, name) == 0) {
      return (void*)(load_offset + symbols[i].st_value);
    }
  }
  return NULL;
}

int main(int argc, char** argv) {
  const int vdso = argc >= 2 && strcmp(argv[1], "vdso") == 0;
  if ((argc != 3 && argc != 4) || (!vdso && strcmp(argv[1], "syscall") != 0)) {
    fprintf(stderr, "usage: %s vdso|syscall CHUNKS [BYTES]\n", argv[0]);
    return 2;
  }
  const double chunks = strtod(argv[2], NULL);
  const double per_chunk = argc == 4 ? strtod(argv[3], NULL) : 5.0 * log2(36.0) / 8.0;
  const size_t random_bytes = (size_t)ceil(chunks * per_chunk);
  const size_t text_bytes = 6 * (size_t)chunks + 1;

  vdso_getrandom_fn getrandom_fn = NULL;
  struct {
    uint32_t size, mmap_prot, mmap_flags, reserved[13];
  } params = {0};
  void* state = NULL;
  if (vdso) {
    getrandom_fn = (vdso_getrandom_fn)find_vdso_function("__vdso_getrandom");
    if (getrandom_fn == NULL) {
      fprintf(stderr, "floor: this kernel's vDSO has no getrandom (Linux 6.11 or later has)\n");
      return 1;
    }
    if (getrandom_fn(NULL, 0, 0, &params, ~(size_t)0) != 0) return 1;
    state = mmap(NULL, 4096, (int)params.mmap_prot, (int)params.mmap_flags, -1, 0);
    if (state == MAP_FAILED) return 1;
  }

  // A whole number of huge pages, on a huge page boundary.
  const size_t huge = (size_t)2 << 20;
  const size_t mapped = (text_bytes + huge - 1) / huge * huge;
  char* region =
      mmap(NULL, mapped + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) return 1;
  char* text = (char*)(((uintptr_t)region + huge - 1) & ~(uintptr_t)(huge - 1));
  madvise(text, mapped, MADV_HUGEPAGE);

  static unsigned char buffer[64 * 1024];
  size_t fetched = 0;
  size_t stored = 0;
  while (fetched < random_bytes) {
    const size_t want =
        random_bytes - fetched < sizeof buffer ? random_bytes - fetched : sizeof buffer;
    const ssize_t got =
        vdso ? getrandom_fn(buffer, want, 0, state, params.size) : getrandom(buffer, want, 0);
    if (got <= 0) return 1;
    fetched += (size_t)got;
    // The text in proportion to the random bytes so far.
    const size_t until = (size_t)((double)text_bytes * (double)fetched / (double)random_bytes);
    memset(text + stored, 'A', until - stored);
    stored = until;
  }
  memset(text + stored, 'A', text_bytes - stored);
  text[text_bytes - 1] = '\n';
  return write(STDOUT_FILENO, text, text_bytes) == (ssize_t)text_bytes ? 0 : 1;
}

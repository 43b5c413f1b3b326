// SPDX-License-Identifier: MIT
// fontconfig_calls.so: an LD_PRELOAD shim that writes the name of each call a program makes to
// one of fontconfig's functions that read, make or change a font setup, a line each, to the file
// that OTPAD_FONTCONFIG_CALLS names, and then makes the call. (cairo links fontconfig, and calls
// its pure helpers, such as FcFreeTypeCharIndex, which are not counted.)

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

void Note(const char* name) {
  const char* file = std::getenv("OTPAD_FONTCONFIG_CALLS");
  if (file == nullptr) return;
  const int fd = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::size_t length = std::strlen(name);
  if (write(fd, name, length) == static_cast<ssize_t>(length)) {
    static_cast<void>(write(fd, "\n", 1));
  }
  close(fd);
}

// The real function of that name, further down the search order.
template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// Each counted function, with fontconfig's own signature, its pointers as void*.
#define OTPAD_COUNTED(result, name, parameters, arguments) \
  extern "C" result name parameters {                      \
    Note(#name);                                           \
    using Function = result(*) parameters;                 \
    static const Function next = Next<Function>(#name);    \
    return next arguments;                                 \
  }

OTPAD_COUNTED(int, FcInit, (), ())
OTPAD_COUNTED(void, FcFini, (), ())
OTPAD_COUNTED(int, FcInitReinitialize, (), ())
OTPAD_COUNTED(int, FcInitBringUptoDate, (), ())
OTPAD_COUNTED(void*, FcInitLoadConfig, (), ())
OTPAD_COUNTED(void*, FcInitLoadConfigAndFonts, (), ())
OTPAD_COUNTED(void*, FcConfigCreate, (), ())
OTPAD_COUNTED(void*, FcConfigGetCurrent, (), ())
OTPAD_COUNTED(void*, FcConfigReference, (void* config), (config))
OTPAD_COUNTED(int, FcConfigSetCurrent, (void* config), (config))
OTPAD_COUNTED(int, FcConfigParseAndLoad, (void* config, const unsigned char* file, int complain),
              (config, file, complain))
OTPAD_COUNTED(int, FcConfigBuildFonts, (void* config), (config))
OTPAD_COUNTED(int, FcConfigAppFontAddFile, (void* config, const unsigned char* file),
              (config, file))
OTPAD_COUNTED(int, FcConfigSubstitute, (void* config, void* pattern, int kind),
              (config, pattern, kind))
OTPAD_COUNTED(void, FcDefaultSubstitute, (void* pattern), (pattern))
OTPAD_COUNTED(void*, FcFontMatch, (void* config, void* pattern, void* result),
              (config, pattern, result))
OTPAD_COUNTED(void*, FcFontSort,
              (void* config, void* pattern, int trim, void* charset, void* result),
              (config, pattern, trim, charset, result))
OTPAD_COUNTED(void*, FcFontList, (void* config, void* pattern, void* objects),
              (config, pattern, objects))

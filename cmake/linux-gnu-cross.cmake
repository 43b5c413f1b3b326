# SPDX-License-Identifier: MIT
#
# What the cross toolchain files share: Debian's cross compiler for OTPAD_CROSS_TRIPLE (from
# g++-<triple with dashes>), its C library under /usr/<triple>, and qemu-user to run what it
# builds. Only the target's own libraries are found, so otpad-sheet is left out unless the
# target's cairo is installed (libcairo2-dev:<architecture>).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${OTPAD_CROSS_PROCESSOR})
set(CMAKE_CXX_COMPILER ${OTPAD_CROSS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${OTPAD_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config would otherwise answer with the build machine's libraries.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${OTPAD_CROSS_TRIPLE}/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${OTPAD_CROSS_PROCESSOR}-static -L /usr/${OTPAD_CROSS_TRIPLE})

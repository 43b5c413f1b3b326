# SPDX-License-Identifier: MIT
# Cross build for IBM Z, a big-endian machine, with Debian's g++-s390x-linux-gnu.
set(OTPAD_CROSS_TRIPLE s390x-linux-gnu)
set(OTPAD_CROSS_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)

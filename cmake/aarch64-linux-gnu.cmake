# SPDX-License-Identifier: MIT
# Cross build for 64-bit Arm with Debian's g++-aarch64-linux-gnu (the release-aarch64 preset).
set(OTPAD_CROSS_TRIPLE aarch64-linux-gnu)
set(OTPAD_CROSS_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)

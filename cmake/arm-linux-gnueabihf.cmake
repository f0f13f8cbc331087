# SPDX-License-Identifier: Apache-2.0
# 32-bit ARM (the device's ABI), cross-compiled with Debian's toolchain and
# run under qemu-arm.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
# The target's root, and any the command line names besides
# (-DCMAKE_FIND_ROOT_PATH=<an install of svcp for this target>).
list(APPEND CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/arm-linux-gnueabihf)
# Packages too (GoogleTest among them) only from the target's root: the
# host's would be x86-64 libraries.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

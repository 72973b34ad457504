# SPDX-License-Identifier: MIT
# Cross build for 64-bit ARM with Debian's g++-aarch64-linux-gnu; programs run under qemu (Debian's
# qemu-user-static), which ctest uses through CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# The C library comes from the cross sysroot, as the loader does: with Debian's arm64 multiarch
# installed, the guest's loader would otherwise find the system's arm64 libc through
# /etc/ld.so.cache, a different build from the loader's, and programs hang after a fork.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L /usr/aarch64-linux-gnu -E
  LD_LIBRARY_PATH=/lib)
# Target libraries from the cross sysroot, from Debian's arm64 multiarch folders (the transform
# library, installed as libfftw3-dev:arm64) and from folders given in CMAKE_PREFIX_PATH (GoogleTest
# built for arm64); header-only packages (CLI11, the JSON library) from the host. pkg-config reads
# the arm64 descriptions only.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# SPDX-License-Identifier: MIT
# Cross-builds for 32-bit Linux on x86 with Debian's g++-i686-linux-gnu; an
# x86-64 kernel runs the programs natively:
#   cmake -B build/i686 -G Ninja --toolchain cmake/toolchains/i686-linux-gnu.cmake
# Everything is linked statically, so no C library or C++ runtime of the
# target needs installing on the machine that runs the programs.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

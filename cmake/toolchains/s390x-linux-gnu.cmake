# SPDX-License-Identifier: MIT
# Cross-builds for Linux on s390x (big-endian) with Debian's
# g++-s390x-linux-gnu; test programs run under qemu-user (qemu-s390x):
#   cmake -B build/s390x -G Ninja --toolchain cmake/toolchains/s390x-linux-gnu.cmake
# Everything is linked statically, so no C library or C++ runtime of the
# target needs installing on the machine that runs the programs.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_FIND_ROOT_PATH /usr/s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs are linked statically, so qemu needs no -L with the
# target's libraries.
find_program(VORNIX_QEMU qemu-s390x NO_CMAKE_FIND_ROOT_PATH)
if(VORNIX_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VORNIX_QEMU})
endif()

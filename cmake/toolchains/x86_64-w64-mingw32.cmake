# SPDX-License-Identifier: MIT
# Cross-builds for 64-bit Windows with mingw-w64 (Debian:
# g++-mingw-w64-x86-64):
#   cmake -B build/windows -G Ninja --toolchain cmake/toolchains/x86_64-w64-mingw32.cmake
# The program is linked statically (cmake/platform.cmake), so vornix.exe
# needs only system DLLs, not libwinpthread-1.dll of the posix threads.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix-thread compilers where there is a choice (Debian): GoogleTest
# needs std::mutex, which GCC 12's win32-thread runtime lacks.
find_program(VORNIX_MINGW_CC NAMES x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-gcc)
find_program(VORNIX_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
set(CMAKE_C_COMPILER ${VORNIX_MINGW_CC})
set(CMAKE_CXX_COMPILER ${VORNIX_MINGW_CXX})
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under wine when it is installed.
find_program(VORNIX_WINE NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(VORNIX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VORNIX_WINE})
endif()

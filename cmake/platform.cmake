# SPDX-License-Identifier: MIT
# What the build does differently per platform: which implementation of
# src/platform.h the program gets, large-file support on 32-bit systems,
# linking the runtime in where the linker can, and a cross build's Debian
# architecture.

# Included before the targets are made, so the definitions reach them all,
# the tests' own file handling included: on a 32-bit system with 32-bit
# off_t, fopen() fails with EOVERFLOW for files of 2 GiB or more.
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND NOT WIN32)
  add_compile_definitions(_FILE_OFFSET_BITS=64 _LARGEFILE_SOURCE)
endif()

if(WIN32)
  set(VORNIX_PLATFORM_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../src/platform_win32.cc)
else()
  set(VORNIX_PLATFORM_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../src/platform_posix.cc)
endif()

# Adds this platform's implementation of src/platform.h to `target`.
function(vornix_platform_sources target)
  target_sources(${target} PRIVATE ${VORNIX_PLATFORM_SOURCE})
  if(WIN32)
    # CommandLineToArgvW() is in shell32.
    target_link_libraries(${target} PUBLIC shell32)
    # The program uses the standard fopen() family, which MSVC's runtime
    # would have it replace by its own _s functions.
    if(MSVC)
      target_compile_definitions(${target} PUBLIC _CRT_SECURE_NO_WARNINGS)
    endif()
  endif()
endfunction()

# Links the C++ and GCC runtimes into `target`, where the compiler and
# linker are GNU-like (g++, clang++; not MSVC, clang-cl or Apple's, which
# reject or ignore the flags). The programs get it with VORNIX_STATIC_RUNTIME
# (on in the release preset, whose packages must run without a libstdc++ of
# the right version, and in every build for Windows; off by default
# elsewhere, so that a distribution's build links the system's libstdc++
# as its policy asks). The program uses next to
# nothing of the C++ runtime; linking that in spares every run the loading
# and relocation of all of libstdc++.
# A MinGW build is linked wholly statically, so the .exe needs nothing but
# system DLLs (no libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll);
# the Windows test programs always are, so that wine runs them without the
# MinGW runtime's DLLs on its path.
function(vornix_static_runtime target)
  # clang-cl has the ID Clang and sets MSVC; Apple's clang has AppleClang.
  if(MSVC OR APPLE OR NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    return()
  endif()
  if(MINGW)
    target_link_options(${target} PRIVATE -static)
  elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

# A cross build's .deb is for the target's architecture (CPack would take
# the host's from dpkg): Debian's name for the target processor.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
  foreach(pair x86_64=amd64 i386=i386 i486=i386 i586=i386 i686=i386
               aarch64=arm64 armv7l=armhf ppc64le=ppc64el)
    string(REPLACE "=" ";" pair ${pair})
    list(GET pair 0 processor)
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL processor)
      list(GET pair 1 CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    endif()
  endforeach()
endif()

# SPDX-License-Identifier: MIT
# `cpack` in the build directory makes a .deb and a .tar.gz of what
# cmake/install.cmake installs.
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_PACKAGE_NAME vornix)
set(CPACK_PACKAGE_VENDOR "vornix developers")
set(CPACK_PACKAGE_CONTACT "vornix developers <vornix@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "vornix converts bitmap files (a 16-byte header with width and height, then
the data) into one C include file, bitmap.inc, of BYTE arrays, for compiling
the bitmaps into a program. It comes with a CMake package and the function
vornix_add_bitmaps() for using it from a build.")
set(CPACK_PACKAGE_FILE_NAME "vornix-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (Debian's dpkg-dev) works out the library dependencies.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
endif()
include(CPack)

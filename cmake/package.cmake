# SPDX-License-Identifier: MIT
# `cpack` in the build directory makes a .deb and a .tar.gz (a .zip for
# Windows) of what cmake/install.cmake installs; the .deb adds the files
# below. The release preset's packages have the C++ runtime linked in
# (VORNIX_STATIC_RUNTIME), so they need no libstdc++ of a given version.
set(VORNIX_PACKAGE_CONTACT "The vornix developers <vornix@example.org>"
    CACHE STRING "Maintainer of the packages, as \"Name <address>\"")

# Debian's copyright file, in its machine-readable format, and the
# changelog, both of which lintian requires, go into the .deb beside the
# licence, and nowhere else: they are the component "debian", which a plain
# install leaves out and which only the DEB generator packages
# (cmake/package_generators.cmake).

set(debian_dir ${CMAKE_CURRENT_BINARY_DIR}/debian)
file(READ LICENSE VORNIX_LICENSE_TEXT)
# The copyright file has the licence without its title and copyright lines,
# each line indented by one blank and each empty line written as " .".
string(REGEX REPLACE "^MIT License\n\nCopyright[^\n]*\n\n" "" VORNIX_LICENSE_TEXT
       "${VORNIX_LICENSE_TEXT}")
string(REGEX REPLACE "\n+$" "" VORNIX_LICENSE_TEXT "${VORNIX_LICENSE_TEXT}")
string(REPLACE "\n\n" "\n.\n" VORNIX_LICENSE_TEXT "${VORNIX_LICENSE_TEXT}")
string(REPLACE "\n" "\n " VORNIX_LICENSE_TEXT " ${VORNIX_LICENSE_TEXT}")
configure_file(cmake/debian/copyright.in ${debian_dir}/copyright @ONLY)
configure_file(cmake/debian/changelog.in ${debian_dir}/changelog @ONLY)
install(FILES ${debian_dir}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT debian EXCLUDE_FROM_ALL)

# Compressed like the manual pages (cmake/install.cmake).
if(GZIP)
  add_custom_command(OUTPUT ${debian_dir}/changelog.gz
    COMMAND ${GZIP} -9nkf changelog
    DEPENDS ${debian_dir}/changelog
    WORKING_DIRECTORY ${debian_dir}
    VERBATIM)
  add_custom_target(vornix_changelog ALL DEPENDS ${debian_dir}/changelog.gz)
  install(FILES ${debian_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
          COMPONENT debian EXCLUDE_FROM_ALL)
endif()

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR "DEB;TGZ")
endif()
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/cmake/package_generators.cmake)
set(CPACK_PACKAGE_NAME vornix)
set(CPACK_PACKAGE_VENDOR "The vornix developers")
set(CPACK_PACKAGE_CONTACT "${VORNIX_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "vornix converts bitmap files (a 16-byte header with width and height, then
the data) into one C include file, bitmap.inc, of BYTE arrays, for compiling
the bitmaps into a program. vornix-image makes bitmap files from PNG, GIF,
BMP, JPEG and netpbm images, in the pixel layouts displays take;
vornix-font makes glyph bitmaps and a glyph table from TrueType, OpenType
and BDF fonts. It comes
with a CMake package and the function vornix_add_bitmaps() for using it
from a build.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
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

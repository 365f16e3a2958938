# SPDX-License-Identifier: MIT
# Installs the programs (VORNIX_PROGRAMS: vornix and its companions, among
# them the build step vornix-bitmaps, the image converter vornix-image and
# the font converter vornix-font), their manual pages, the licence and a
# CMake package that gives find_package(vornix), the imported targets
# vornix::vornix, vornix::bitmaps, vornix::vornix-image and
# vornix::vornix-font, the functions vornix_add_bitmaps() and
# vornix_add_font(), and the make
# fragment vornix.mk.
# Nothing else: the files Debian asks for are added to the .deb alone
# (cmake/package.cmake). tests/data/installed_files.txt lists what an
# install holds.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VORNIX_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/vornix CACHE STRING
    "Where the CMake package goes, relative to the prefix or absolute")

install(TARGETS ${VORNIX_PROGRAMS} EXPORT vornixTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# vornix-bitmaps is vornix::bitmaps in the package, as in a subproject.
set_target_properties(vornix-bitmaps PROPERTIES EXPORT_NAME bitmaps)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES include/vornix_rle.h include/vornix_lz4.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The make recipe, which finds the programs in ../../bin from there.
install(FILES make/vornix.mk DESTINATION ${CMAKE_INSTALL_DATADIR}/vornix)

# The manual pages (VORNIX_MANUAL_PAGES), installed compressed where gzip
# exists, as Debian's policy asks; gzip -n leaves the name and time out of
# the header, so that the same sources always give the same packages.
find_program(GZIP gzip)
if(GZIP)
  set(man_dir ${CMAKE_CURRENT_BINARY_DIR}/man)
  set(compressed_pages)
  foreach(page IN LISTS VORNIX_MANUAL_PAGES)
    add_custom_command(OUTPUT ${man_dir}/${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/doc/${page} ${man_dir}/${page}
      COMMAND ${GZIP} -9nf ${man_dir}/${page}
      DEPENDS doc/${page}
      VERBATIM)
    list(APPEND compressed_pages ${man_dir}/${page}.gz)
    # The section is the page's extension.
    string(REGEX REPLACE "^.*[.]" "" section ${page})
    install(FILES ${man_dir}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  endforeach()
  add_custom_target(vornix_manual_pages ALL DEPENDS ${compressed_pages})
else()
  foreach(page IN LISTS VORNIX_MANUAL_PAGES)
    string(REGEX REPLACE "^.*[.]" "" section ${page})
    install(FILES doc/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  endforeach()
endif()

install(EXPORT vornixTargets NAMESPACE vornix:: DESTINATION ${VORNIX_INSTALL_CMAKEDIR})
configure_package_config_file(cmake/vornixConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/vornixConfig.cmake
  INSTALL_DESTINATION ${VORNIX_INSTALL_CMAKEDIR})
# The package holds programs that run on the build machine, so a 32-bit or
# cross build may use the same package as a native one.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/vornixConfigVersion.cmake
  COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/vornixConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/vornixConfigVersion.cmake
  cmake/vornixBitmaps.cmake
  cmake/vornixPieces.cmake
  cmake/vornixFont.cmake
  DESTINATION ${VORNIX_INSTALL_CMAKEDIR})
# The probes of the forms of compiled arrays, which configuring builds.
install(FILES
  cmake/array_forms/probe_main.c
  cmake/array_forms/incbin.c
  cmake/array_forms/bytes.c
  cmake/array_forms/embed.c
  cmake/array_forms/string.c
  cmake/array_forms/form_probe.bin
  DESTINATION ${VORNIX_INSTALL_CMAKEDIR}/array_forms)

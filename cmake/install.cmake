# Installs the program, its manual page, the build helper vornix-bitmaps and
# a CMake package that gives find_package(vornix), the imported target
# vornix::vornix and the function vornix_add_bitmaps().
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The package holds no libraries, so it goes to lib/cmake on every system.
set(VORNIX_PACKAGE_DIR lib/cmake/vornix)

install(TARGETS vornix EXPORT vornixTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS tools/vornix-bitmaps DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES doc/vornix.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(EXPORT vornixTargets NAMESPACE vornix:: DESTINATION ${VORNIX_PACKAGE_DIR})

configure_package_config_file(cmake/vornixConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/vornixConfig.cmake
  INSTALL_DESTINATION ${VORNIX_PACKAGE_DIR})
# The package holds a program that runs on the build machine, so a 32-bit or
# cross build may use the same package as a native one.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/vornixConfigVersion.cmake
  COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/vornixConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/vornixConfigVersion.cmake
  cmake/vornixBitmaps.cmake
  cmake/vornixConvert.cmake
  DESTINATION ${VORNIX_PACKAGE_DIR})

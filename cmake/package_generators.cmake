# SPDX-License-Identifier: MIT
# Read by cpack once per generator: the .deb holds what a plain install
# does and the component "debian" (cmake/package.cmake); every other
# package holds only what a plain install does. Each is one package of its
# components, staged component by component, so that cpack writes only
# install_manifest_<component>.txt and leaves the install_manifest.txt of
# an earlier `cmake --install` as it was.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL Unspecified debian)
else()
  set(CPACK_COMPONENTS_ALL Unspecified)
  # An archive keeps its one top directory, named after the package.
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()

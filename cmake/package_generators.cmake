# SPDX-License-Identifier: MIT
# Read by cpack once per generator: the .deb holds what a plain install
# does and the component "debian" (cmake/package.cmake), all in one
# package; every other package holds only what a plain install does.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL Unspecified debian)
else()
  set(CPACK_COMPONENTS_ALL Unspecified)
endif()

# SPDX-License-Identifier: MIT
# vornix::vornix, vornix::bitmaps and vornix::vornix-font for a cross build that has vornix as a
# subproject: the programs beside VORNIX_EXECUTABLE when that is set, else
# those of a nested build of this source tree for the build machine, made
# with its own default compiler (VORNIX_HOST_CXX_COMPILER, when set, names
# another) as part of the parent's build.
if(CMAKE_HOST_WIN32)
  set(vornix_host_suffix .exe)
else()
  set(vornix_host_suffix "")
endif()

if(VORNIX_EXECUTABLE)
  get_filename_component(vornix_host_dir "${VORNIX_EXECUTABLE}" DIRECTORY)
  add_executable(vornix::vornix IMPORTED GLOBAL)
  set_target_properties(vornix::vornix PROPERTIES IMPORTED_LOCATION "${VORNIX_EXECUTABLE}")
  add_executable(vornix::bitmaps IMPORTED GLOBAL)
  set_target_properties(vornix::bitmaps PROPERTIES
    IMPORTED_LOCATION "${vornix_host_dir}/vornix-bitmaps${vornix_host_suffix}")
  add_executable(vornix::vornix-font IMPORTED GLOBAL)
  set_target_properties(vornix::vornix-font PROPERTIES
    IMPORTED_LOCATION "${vornix_host_dir}/vornix-font${vornix_host_suffix}")
  return()
endif()

include(ExternalProject)
set(VORNIX_HOST_CXX_COMPILER "" CACHE FILEPATH
    "The C++ compiler for this machine that builds vornix's tools in a cross build (empty: the default)")
set(vornix_host_dir "${PROJECT_BINARY_DIR}/host")
set(vornix_host_arguments
  -DCMAKE_BUILD_TYPE=Release
  # Nothing of the cross build reaches the nested one.
  -DCMAKE_TOOLCHAIN_FILE=
  -DVORNIX_BUILD_TESTING=OFF
  -DVORNIX_BUILD_BENCHMARKS=OFF
  -DVORNIX_INSTALL=OFF)
if(VORNIX_HOST_CXX_COMPILER)
  list(APPEND vornix_host_arguments "-DCMAKE_CXX_COMPILER=${VORNIX_HOST_CXX_COMPILER}")
endif()
ExternalProject_Add(vornix_host_tools
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  BINARY_DIR "${vornix_host_dir}"
  CMAKE_ARGS ${vornix_host_arguments}
  BUILD_COMMAND "${CMAKE_COMMAND}" --build . --target vornix vornix-bitmaps vornix-font
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS "${vornix_host_dir}/vornix${vornix_host_suffix}"
                   "${vornix_host_dir}/vornix-bitmaps${vornix_host_suffix}"
                   "${vornix_host_dir}/vornix-font${vornix_host_suffix}"
  # The programs' sources are this tree: the nested build looks again on
  # every build, and its own build tool finds whether anything changed.
  BUILD_ALWAYS ON
  EXCLUDE_FROM_ALL ON)
add_executable(vornix::vornix IMPORTED GLOBAL)
set_target_properties(vornix::vornix PROPERTIES
  IMPORTED_LOCATION "${vornix_host_dir}/vornix${vornix_host_suffix}")
add_executable(vornix::bitmaps IMPORTED GLOBAL)
# vornix_add_bitmaps() makes its step wait for the target that builds it.
set_target_properties(vornix::bitmaps PROPERTIES
  IMPORTED_LOCATION "${vornix_host_dir}/vornix-bitmaps${vornix_host_suffix}"
  VORNIX_BUILT_BY vornix_host_tools)
add_executable(vornix::vornix-font IMPORTED GLOBAL)
set_target_properties(vornix::vornix-font PROPERTIES
  IMPORTED_LOCATION "${vornix_host_dir}/vornix-font${vornix_host_suffix}"
  VORNIX_BUILT_BY vornix_host_tools)

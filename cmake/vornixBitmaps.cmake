# SPDX-License-Identifier: MIT
# vornix_add_bitmaps(<target> <bitmap file>...)
#
# Converts the bitmap files into a bitmap.inc of the target's own, at build
# time, and puts its directory on the target's include path, so that the
# target's sources can say
#
#   typedef unsigned char BYTE;
#   #include "bitmap.inc"
#
# Relative paths are taken from the current source directory. bitmap.inc is
# made again whenever one of the files or the vornix program changes. The
# bitmaps are numbered in the order given: the first is bitmap00.
function(vornix_add_bitmaps target)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "vornix_add_bitmaps: no target named '${target}'")
  endif()
  if(ARGC LESS 2)
    message(FATAL_ERROR "vornix_add_bitmaps: no bitmap files given for '${target}'")
  endif()

  set(bitmaps "")
  foreach(bitmap IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH bitmap BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
               NORMALIZE)
    list(APPEND bitmaps "${bitmap}")
  endforeach()

  # The output name is fixed, so each target converts in a directory of its
  # own and two targets never share, or overwrite, a bitmap.inc.
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/vornix_bitmaps/${target}")
  file(MAKE_DIRECTORY "${dir}")
  add_custom_command(
    OUTPUT "${dir}/bitmap.inc"
    COMMAND vornix::vornix ${bitmaps}
    WORKING_DIRECTORY "${dir}"
    DEPENDS ${bitmaps} "$<TARGET_FILE:vornix::vornix>"
    COMMENT "Converting bitmaps for ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${dir}/bitmap.inc")
  set_source_files_properties("${dir}/bitmap.inc" PROPERTIES HEADER_FILE_ONLY ON)
  target_include_directories(${target} PRIVATE "${dir}")
endfunction()

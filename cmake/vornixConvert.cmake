# SPDX-License-Identifier: MIT
# The build step of vornix_add_bitmaps: runs vornix in the current directory
# and fails when any bitmap was not converted.
#   cmake -DVORNIX=<program> -P vornixConvert.cmake -- <bitmap>...
# vornix itself exits 0 when some files could not be read, and reports them
# on standard output; here every such ERROR line, or any status but 0, fails
# the step, and the bitmap.inc of the run is removed, so that the build does
# not take it for up to date. Data past 32768 bytes, which bitmap.inc leaves
# out, gives a warning.
cmake_policy(VERSION 3.20)

set(bitmaps "")
set(after_dashes OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(after_dashes)
    list(APPEND bitmaps "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(after_dashes ON)
  endif()
endforeach()

# 16 header bytes and 32768 data bytes.
set(limit 32784)
foreach(bitmap IN LISTS bitmaps)
  if(EXISTS "${bitmap}" AND NOT IS_DIRECTORY "${bitmap}")
    file(SIZE "${bitmap}" size)
    if(size GREATER limit)
      math(EXPR data "${size} - 16")
      message(NOTICE "vornix: warning: ${bitmap} has ${data} data bytes; bitmap.inc "
                     "holds only the first 32768")
    endif()
  endif()
endforeach()

execute_process(COMMAND "${VORNIX}" ${bitmaps}
                RESULT_VARIABLE status
                OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
string(REGEX MATCHALL "ERROR: [^\n]*" errors "${output}")
if(NOT status STREQUAL "0" OR errors)
  if(EXISTS bitmap.inc AND NOT IS_DIRECTORY bitmap.inc)
    file(REMOVE bitmap.inc)
  endif()
  if(errors)
    list(JOIN errors "\n" errors)
    message(NOTICE "${errors}")
    message(FATAL_ERROR "vornix: bitmaps not converted, so no bitmap.inc")
  endif()
  message(NOTICE "${output}")
  message(FATAL_ERROR "vornix (${VORNIX}) failed with status ${status}, so no bitmap.inc")
endif()

# vornix_add_bitmaps(<target> [OUT_VAR <variable>] <bitmap file>...)
#
# Converts the bitmap files into a bitmap.inc of the target's own, at build
# time, and puts its directory on the target's include path, so that the
# target's sources can say
#
#   typedef unsigned char BYTE;
#   #include "bitmap.inc"
#
# Relative paths are taken from the current source directory; the function
# may be called from any directory of the project. bitmap.inc is made again
# whenever one of the files or the vornix program changes. The bitmaps are
# numbered in the order given: the first is bitmap00. OUT_VAR receives the
# path of the generated bitmap.inc.
#
# The build step fails, naming the file, when a bitmap could not be
# converted, and then leaves no bitmap.inc behind; a bitmap with more data
# than bitmap.inc takes (32768 bytes) gives a warning.
#
# The program run is VORNIX_EXECUTABLE when that is set, otherwise
# vornix::vornix. It runs on the build machine: in a cross build, a vornix
# built as part of the same project cannot be run, so VORNIX_EXECUTABLE has
# to name one built for this machine.
if(CMAKE_VERSION VERSION_LESS 3.20)
  message(FATAL_ERROR "vornix_add_bitmaps needs CMake 3.20 or newer; this is CMake "
                      "${CMAKE_VERSION}")
endif()

set(VORNIX_EXECUTABLE "" CACHE FILEPATH
    "The vornix program that vornix_add_bitmaps runs (empty: vornix::vornix)")
# The function is called from the user's directories, where this file's own
# location is no longer known.
set_property(GLOBAL PROPERTY VORNIX_CONVERT_SCRIPT
             "${CMAKE_CURRENT_LIST_DIR}/vornixConvert.cmake")

function(vornix_add_bitmaps target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUT_VAR" "")
  set(where "vornix_add_bitmaps(${target})")
  if(NOT TARGET ${target})
    message(FATAL_ERROR "${where}: there is no target named '${target}'; define it "
                        "with add_executable() or add_library() first")
  endif()
  get_target_property(aliased ${target} ALIASED_TARGET)
  if(aliased)
    message(FATAL_ERROR "${where}: '${target}' is an ALIAS; call vornix_add_bitmaps "
                        "for the target itself, '${aliased}'")
  endif()
  get_target_property(imported ${target} IMPORTED)
  if(imported)
    message(FATAL_ERROR "${where}: '${target}' is an IMPORTED target, which this "
                        "project does not build; call vornix_add_bitmaps for a target "
                        "whose sources include bitmap.inc")
  endif()
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
    message(FATAL_ERROR "${where}: '${target}' is a target of type ${type}, which compiles "
                        "nothing; call vornix_add_bitmaps for the executable or "
                        "library whose sources include bitmap.inc")
  endif()
  get_target_property(done ${target} VORNIX_BITMAP_INC)
  if(done)
    message(FATAL_ERROR "${where}: called a second time for '${target}', which already "
                        "has its bitmap.inc (${done}); give all of a target's bitmaps in "
                        "one call, or put a second set into a target of its own")
  endif()
  if(NOT arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${where}: no bitmap files given; name the files to convert "
                        "after the target")
  endif()

  set(bitmaps "")
  foreach(bitmap IN LISTS arg_UNPARSED_ARGUMENTS)
    cmake_path(ABSOLUTE_PATH bitmap BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
               NORMALIZE)
    list(APPEND bitmaps "${bitmap}")
  endforeach()

  # The program: an explicit one, the installed package's, or the one this
  # project builds, which must be able to run here.
  set(program_target "")
  if(VORNIX_EXECUTABLE)
    set(program "${VORNIX_EXECUTABLE}")
    set(program_depends "${VORNIX_EXECUTABLE}")
  elseif(TARGET vornix::vornix)
    set(program "$<TARGET_FILE:vornix::vornix>")
    set(program_depends "$<TARGET_FILE:vornix::vornix>")
    get_target_property(program_target vornix::vornix ALIASED_TARGET)
    if(program_target AND CMAKE_CROSSCOMPILING)
      message(FATAL_ERROR "${where}: this is a cross build, so the vornix built here "
                          "runs on the target, not on this machine. Build or install "
                          "vornix for this machine and configure with "
                          "-DVORNIX_EXECUTABLE=/path/to/vornix")
    endif()
  else()
    message(FATAL_ERROR "${where}: no vornix program: call find_package(vornix), add "
                        "vornix with add_subdirectory() or FetchContent, or set "
                        "VORNIX_EXECUTABLE")
  endif()

  # The output name is fixed, so each target converts in a directory of its
  # own and two targets never share, or overwrite, a bitmap.inc.
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/vornix_bitmaps/${target}")
  set(inc "${dir}/bitmap.inc")
  file(MAKE_DIRECTORY "${dir}")
  get_property(script GLOBAL PROPERTY VORNIX_CONVERT_SCRIPT)
  add_custom_command(
    OUTPUT "${inc}"
    COMMAND "${CMAKE_COMMAND}" "-DVORNIX=${program}" -P "${script}" -- ${bitmaps}
    WORKING_DIRECTORY "${dir}"
    DEPENDS ${bitmaps} "${program_depends}" "${script}"
    COMMENT "Converting bitmaps for ${target}"
    VERBATIM)
  # A custom command is attached to targets of its own directory only, and
  # the caller's directory need not be the target's: a target defined here
  # carries the step, and the user's target depends on it.
  add_custom_target(${target}_vornix_bitmaps DEPENDS "${inc}")
  if(program_target)
    add_dependencies(${target}_vornix_bitmaps ${program_target})
  endif()
  add_dependencies(${target} ${target}_vornix_bitmaps)
  target_include_directories(${target} PRIVATE "${dir}")
  set_property(TARGET ${target} PROPERTY VORNIX_BITMAP_INC "${inc}")
  if(arg_OUT_VAR)
    set(${arg_OUT_VAR} "${inc}" PARENT_SCOPE)
  endif()
endfunction()

# vornix_add_bitmaps(<target> [OUT_VAR <variable>] <bitmap file>...
#                    [NAMES <name>...])
#
# Converts the bitmap files into a bitmap.inc of the target's own, at build
# time, and puts its directory on the target's include path, so that the
# target's sources can say
#
#   typedef unsigned char BYTE;
#   #include "bitmap.inc"
#   #include "bitmap_names.h"
#
# bitmap_names.h, written when configuring, gives each bitmap's block a name
# of its own: <name>_bitmap, <name>_width, <name>_height and <name>_size,
# VORNIX_BITMAP_COUNT, and VORNIX_BITMAPS(X), which expands to
# X(name, data, width, height, size) for every bitmap in index order. A
# bitmap's name is its file name without the extension, with every
# character that cannot stand in a C identifier made `_` and `bitmap_` put
# before a leading digit; NAMES gives the names instead, one per file.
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

# The functions keep the policies of CMake 3.20, whatever the calling
# project asks for.
cmake_policy(PUSH)
cmake_policy(VERSION 3.20)

set(VORNIX_EXECUTABLE "" CACHE FILEPATH
    "The vornix program that vornix_add_bitmaps runs (empty: vornix::vornix)")
# The function is called from the user's directories, where this file's own
# location is no longer known.
set_property(GLOBAL PROPERTY VORNIX_CONVERT_SCRIPT
             "${CMAKE_CURRENT_LIST_DIR}/vornixConvert.cmake")

function(vornix_add_bitmaps target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUT_VAR" "NAMES")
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
  _vornix_bitmap_names("${where}" "${bitmaps}" "${arg_NAMES}" names)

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
  _vornix_write_names("${dir}/bitmap_names.h" "${names}")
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

# Sets <out> to the names of <bitmaps>: <given>, when not empty, or names
# made from the file names. Stops configuring on a name that is no C
# identifier, or is one reserved to the implementation, and on two bitmaps
# of one name.
function(_vornix_bitmap_names where bitmaps given out)
  list(LENGTH bitmaps count)
  list(FIND arg_KEYWORDS_MISSING_VALUES NAMES names_without_values)
  if(given OR names_without_values GREATER_EQUAL 0)
    list(LENGTH given given_count)
    if(NOT given_count EQUAL count)
      message(FATAL_ERROR "${where}: NAMES holds ${given_count} names for ${count} "
                          "files; give one name for each file, in the same order")
    endif()
  endif()
  set(names "")
  set(index 0)
  foreach(bitmap IN LISTS bitmaps)
    if(given)
      list(GET given ${index} name)
      set(origin "the name '${name}' given for ${bitmap}")
    else()
      cmake_path(GET bitmap STEM LAST_ONLY name)
      string(REGEX REPLACE "[^A-Za-z0-9_]" "_" name "${name}")
      if(name MATCHES "^[0-9]")
        set(name "bitmap_${name}")
      endif()
      set(origin "${bitmap} gives the name '${name}', which")
    endif()
    if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$" OR name MATCHES "^_[A-Z_]")
      message(FATAL_ERROR "${where}: ${origin} is no C identifier, or one reserved to the "
                          "compiler; rename the file, or give the names with NAMES")
    endif()
    list(FIND names "${name}" other)
    if(other GREATER_EQUAL 0)
      list(GET bitmaps ${other} other)
      message(FATAL_ERROR "${where}: ${other} and ${bitmap} both have the name "
                          "'${name}'; rename one of the files, or give the names with "
                          "NAMES")
    endif()
    list(APPEND names "${name}")
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# Writes bitmap_names.h for <names>, in index order. The text depends on the
# list alone and the file is left untouched when it stays the same, so that
# configuring again rebuilds nothing.
function(_vornix_write_names file names)
  set(longest 0)
  foreach(name IN LISTS names)
    string(LENGTH "${name}" length)
    if(length GREATER longest)
      set(longest ${length})
    endif()
  endforeach()
  # The values line up one blank after the longest name, <name>_height.
  math(EXPR column "${longest} + 8")
  set(suffixes bitmap width height size)
  set(kinds "" Width Height Size)
  set(defines "")
  set(entries "")
  set(index 0)
  foreach(name IN LISTS names)
    # Blocks are named by index as %02x: lowercase, at least two digits.
    math(EXPR hex "${index}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${hex}" 2 -1 hex)
    if(index LESS 16)
      set(hex "0${hex}")
    endif()
    set(block "bitmap${hex}")
    foreach(field IN ZIP_LISTS suffixes kinds)
      string(LENGTH "${name}_${field_0}" length)
      math(EXPR blanks "${column} - ${length}")
      string(REPEAT " " ${blanks} pad)
      string(APPEND defines "#define ${name}_${field_0}${pad}${block}${field_1}\n")
    endforeach()
    list(APPEND entries
         "  X(${name}, ${block}, ${block}Width, ${block}Height, ${block}Size)")
    math(EXPR index "${index} + 1")
  endforeach()
  list(LENGTH names count)
  list(JOIN entries " \\\n" entries)
  file(CONFIGURE OUTPUT "${file}" @ONLY CONTENT
       "${defines}#define VORNIX_BITMAP_COUNT ${count}\n#define VORNIX_BITMAPS(X) \\\n${entries}\n")
endfunction()

cmake_policy(POP)

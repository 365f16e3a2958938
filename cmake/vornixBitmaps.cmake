# SPDX-License-Identifier: MIT
# vornix_add_bitmaps(<target> [OUT_VAR <variable>] <bitmap file>...
#                    [NAMES <name>...] [RENAME <old>=<new>...] [SET <set>]
#                    [FORMAT <layout>] [THRESHOLD <n>] [INVERT]
#                    [BACKGROUND <rrggbb>] [DITHER <mode>]
#                    [PALETTE_FORMAT <format>] [QUANTIZE median-cut]
#                    [PALETTE <file>] [COMPRESS <method>] [COMPRESS_ALWAYS]
#                    [ORIENT] [CROP <x,y,w,h>] [ROTATE <degrees>]
#                    [FLIP <direction>] [RESIZE <w>x<h>] [FIT <mode>]
#                    [TILE <w>x<h> [TILE_FIRST <n>] [TILE_COUNT <n>]
#                     | STRIPS | FRAMES]
#                    [TARGETS <lvgl|words|words-swapped|table>...]
#                    [COMPILE [PIECE_SIZE <bitmaps>] [PREFIX <prefix>]
#                             [ALIGN <bytes>] [SECTION <name>]
#                             [ARRAY_ATTRIBUTE <text>]]
#                    [GROUP <image option>... [NAMES <name>...]
#                           FILES <bitmap file>...]...)
#
# Converts the bitmap files into a bitmap.inc of the target's own, at build
# time, and puts its directory on the target's include path, so that the
# target's sources can say
#
#   #define BYTE static const unsigned char
#   #include "bitmap.inc"
#   #include "bitmap_names.h"
#
# bitmap_names.h, written by the same build step, gives each bitmap's block
# a name of its own: <name>_bitmap, <name>_width, <name>_height and
# <name>_size, VORNIX_BITMAP_COUNT, and VORNIX_BITMAPS(X), which expands to
# X(name, data, width, height, size) for every bitmap in index order. The
# names are made by vornix-bitmaps (see its manual page); NAMES gives the
# first files, in order, names of their own instead, and RENAME gives one bitmap another name
# (RENAME sun=sun_icon). The generated headers name the set, SET or the
# target's name by default, so that a source can check that the headers it
# includes are its target's own (vornix-bitmaps(1), --set).
#
# Relative paths are taken from the current source directory; the function
# may be called from any directory of the project, and the list may hold
# generator expressions, which are evaluated before any name is made.
#
# A file whose name ends in .png, .gif, .bmp, .jpg, .jpeg, .pbm, .pgm, .ppm
# or .pnm (in any case) is an image, converted at build time in memory as
# vornix-image converts it: FORMAT, THRESHOLD, INVERT, BACKGROUND, DITHER,
# PALETTE_FORMAT, QUANTIZE, PALETTE, COMPRESS and COMPRESS_ALWAYS are
# vornix-image's options for the images of the call (see its manual page),
# passed on as they are: a bad value fails the build step, which names it.
# The PALETTE file is an input of the step. With COMPRESS the headers give
# <name>_raw_size too, the bytes a bitmap's data take unpacked. Every
# image's <name>_layout names its layout (VORNIX_LAYOUT_RGB565, ...).
# ORIENT, CROP, ROTATE, FLIP, RESIZE and FIT are the transforms; TILE,
# STRIPS and FRAMES cut one image into several bitmaps of the same
# bitmap.inc, part n named <name>_n, with <name>_part_count and
# <name>_parts(X) (vornix-bitmaps(1)): the step counts the parts when it
# runs, so no output of the build depends on their number, and a changed
# image needs no new configuring.
#
# GROUP gives the FILES after it image options of their own, on top of the
# call's: the keywords above from FORMAT to FRAMES, and NAMES for its first
# files. A group runs to the next GROUP or the end of the call, so the
# call's own keywords come before the first GROUP:
#
#   vornix_add_bitmaps(ui icons/a.png FORMAT rgb565
#                      GROUP FORMAT mono THRESHOLD 256 FILES oled/b.png
#                      GROUP FORMAT mono TILE 8x16 NAMES font FILES font.png)
#
# bitmap.inc then holds bitmaps of several layouts, in the order given: the
# call's files first, then each group's.
# Any other file is a bitmap file; one that starts like an image stops the
# build, naming the file.
#
# The
# step runs again whenever the list, one of the files or the program
# changes, and leaves bitmap.inc and bitmap_names.h untouched when they
# would not change, so that Ninja recompiles nothing. The bitmaps are
# numbered in the order given: the first is bitmap00. OUT_VAR receives the
# path of the generated bitmap.inc.
#
# The build step fails, naming the file, on a bitmap that cannot be read
# or holds more than 32768 data bytes, and then writes nothing. Every build
# fails, before anything of the target is compiled, while a bitmap.inc,
# bitmap_names.h or bitmap_arrays.h lies in a directory of the target's
# sources or of its include path before the generated one, where #include
# would find it first.
#
# COMPILE: the build compiles the arrays into the target itself, and the
# target's sources say only
#
#   #include "bitmap_arrays.h"
#
# which declares each array (extern const unsigned char, C linkage) and
# gives the same macros as bitmap_names.h, with the width, height and size
# as numbers; no source of the target includes an array, so editing one
# compiles no array again. The list is cut into pieces of PIECE_SIZE
# bitmaps (counted from the files, so refused with TILE, STRIPS or
# FRAMES), each compiled as a unit of the target, in parallel; a changed
# bitmap recompiles its piece alone, and a touched one nothing. Without
# PIECE_SIZE the step shares the data it writes (an image's pixels, not
# its compressed file) among pieces of about 256 KiB, when it runs; the
# build has one piece for each 8 bitmaps and at most 64, the data shared
# evenly among them once it outgrows them, those it does not fill empty.
# The pieces are C when the project has C enabled at the call, else C++.
# The arrays' global names are <prefix><name>_data; PREFIX defaults to
# the target's name and '_', and two targets of one build may not share
# one.
# TARGETS writes a header for display libraries beside the others for each
# name: bitmap_lvgl.h (LVGL 9 descriptors), bitmap_words.h (RGB565 words,
# native or swapped), bitmap_table.h (a table of every bitmap); see
# vornix-bitmaps(1).
#
# ALIGN, SECTION and ARRAY_ATTRIBUTE place every array of the call: aligned
# to ALIGN bytes (by default to the pixel's bytes of the images' layout, 2
# for rgb565, 4 when compressed), in the section SECTION (GCC and Clang),
# with the attribute text ARRAY_ATTRIBUTE as it stands; without COMPILE the
# source's own definition of BYTE places the arrays (vornix_decoders(3)).
# OUT_VAR then receives the path of bitmap_arrays.h. For a few small
# bitmaps COMPILE gains nothing; for megabytes it gains most
# (doc/performance.md).
#
# The step run is vornix-bitmaps: VORNIX_BITMAPS_EXECUTABLE when that is
# set, else the vornix-bitmaps beside VORNIX_EXECUTABLE when that is set,
# else vornix::bitmaps (the installed package's, or the one built by vornix
# as a subproject, also in a cross build, where it is built for this
# machine).
if(CMAKE_VERSION VERSION_LESS 3.20)
  message(FATAL_ERROR "vornix_add_bitmaps needs CMake 3.20 or newer; this is CMake "
                      "${CMAKE_VERSION}")
endif()

# The functions keep the policies of CMake 3.20, whatever the calling
# project asks for.
cmake_policy(PUSH)
cmake_policy(VERSION 3.20)

set(VORNIX_EXECUTABLE "" CACHE FILEPATH
    "A vornix for this machine, beside which vornix_add_bitmaps finds vornix-bitmaps")
set(VORNIX_BITMAPS_EXECUTABLE "" CACHE FILEPATH
    "The vornix-bitmaps that vornix_add_bitmaps runs (empty: beside VORNIX_EXECUTABLE, or vornix::bitmaps)")

function(vornix_add_bitmaps target)
  # The groups: each GROUP to the next, its options and FILES.
  set(call_arguments "")
  set(empty_argument OFF)
  set(groups 0)
  set(group_arguments_0 "")
  list(LENGTH ARGN given)
  list(FIND ARGN "" empty)
  math(EXPR last "${ARGC} - 1")
  if(given EQUAL last AND empty EQUAL -1)
    # Every argument is one element of ARGN, none empty: the list is cut at
    # each GROUP whole, so that configuring stays linear in its length.
    set(rest "${ARGN}")
    list(FIND rest GROUP at)
    while(NOT at EQUAL -1)
      list(SUBLIST rest 0 ${at} head)
      math(EXPR at "${at} + 1")
      list(SUBLIST rest ${at} -1 rest)
      if(groups EQUAL 0)
        set(call_arguments "${head}")
      else()
        set(group_arguments_${groups} "${head}")
      endif()
      math(EXPR groups "${groups} + 1")
      list(FIND rest GROUP at)
    endwhile()
    if(groups EQUAL 0)
      set(call_arguments "${rest}")
    else()
      set(group_arguments_${groups} "${rest}")
    endif()
  elseif(last GREATER_EQUAL 1)
    set(previous "")
    # (A keyword's empty value reads as a keyword without one.)
    set(valued OUT_VAR PIECE_SIZE PREFIX ALIGN SECTION ARRAY_ATTRIBUTE SET)
    foreach(index RANGE 1 ${last})
      set(argument "${ARGV${index}}")
      if(argument STREQUAL "" AND NOT previous IN_LIST valued)
        # A list drops it: an empty file name, refused below.
        set(empty_argument ON)
      elseif(argument STREQUAL "GROUP")
        math(EXPR groups "${groups} + 1")
        set(group_arguments_${groups} "")
      elseif(groups EQUAL 0)
        list(APPEND call_arguments "${argument}")
      else()
        list(APPEND group_arguments_${groups} "${argument}")
      endif()
      set(previous "${argument}")
    endforeach()
  endif()
  _vornix_image_keywords(image_valued image_flags)
  cmake_parse_arguments(arg "COMPILE;${image_flags}"
                        "OUT_VAR;PIECE_SIZE;PREFIX;ALIGN;SECTION;ARRAY_ATTRIBUTE;SET;${image_valued}"
                        "NAMES;RENAME;TARGETS" "${call_arguments}")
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
  # The image options go to the step as they are: vornix-bitmaps knows the
  # layouts and values and refuses a bad one, naming it.
  set(image_depends "")
  _vornix_image_options("${where}" arg image_arguments image_lines image_depends)
  # Each group: the call's image options, then its own, then its files, in
  # the list; its NAMES name its first files.
  set(group_entries "")
  set(group_files "")
  if(groups GREATER 0)
    foreach(group RANGE 1 ${groups})
      set(group_where "${where}: GROUP ${group}")
      cmake_parse_arguments(group "" "" "FILES;NAMES" ${group_arguments_${group}})
      if(NOT group_FILES)
        message(FATAL_ERROR "${group_where}: no FILES given; give the group's files "
                            "after FILES")
      endif()
      if("NAMES" IN_LIST group_KEYWORDS_MISSING_VALUES)
        message(FATAL_ERROR "${group_where}: NAMES needs a value")
      endif()
      cmake_parse_arguments(group_image "${image_flags}" "${image_valued}" ""
                            ${group_UNPARSED_ARGUMENTS})
      _vornix_image_options("${group_where}" group_image unused lines image_depends)
      # What is no image option, for the group to refuse.
      set(image_unparsed "${group_image_UNPARSED_ARGUMENTS}")
      # FILES takes the rest of the group: a keyword of the call there was
      # meant for the call.
      foreach(keyword IN ITEMS COMPILE OUT_VAR PIECE_SIZE PREFIX ALIGN SECTION ARRAY_ATTRIBUTE
                               SET RENAME TARGETS)
        if(keyword IN_LIST group_FILES)
          list(APPEND image_unparsed ${keyword})
        endif()
      endforeach()
      if(image_unparsed)
        list(GET image_unparsed 0 stray)
        message(FATAL_ERROR "${group_where}: '${stray}' is no option of a group, which "
                            "takes image options, NAMES and FILES; give the call's own "
                            "options before the first GROUP")
      endif()
      list(APPEND group_entries --reset ${image_lines} ${lines})
      _vornix_named_entries(entries "${group_FILES}" "${group_NAMES}")
      list(APPEND group_entries ${entries})
      list(APPEND group_files ${group_FILES})
    endforeach()
  endif()
  if(NOT arg_UNPARSED_ARGUMENTS AND NOT group_files)
    message(FATAL_ERROR "${where}: no bitmap files given; name the files to convert "
                        "after the target")
  endif()

  if("NAMES" IN_LIST arg_KEYWORDS_MISSING_VALUES)
    message(FATAL_ERROR "${where}: NAMES needs a value")
  endif()

  # Characters the generated build files cannot carry are refused here,
  # naming the file, rather than failing later on a path that does not exist.
  # A generator expression is taken as it stands; what it gives is checked
  # by the build step.
  set(refused "[][\\|\n\r]")
  if(CMAKE_GENERATOR MATCHES "Makefiles")
    set(refused "[][\\|\n\r\t:#]")
  endif()
  # The checks take the list whole, so that configuring stays linear in its
  # length. Relative paths stay as given: the step runs in the current
  # source directory, and names them as the caller wrote them.
  set(bitmaps "${arg_UNPARSED_ARGUMENTS}")
  list(APPEND bitmaps ${group_files})
  if(NOT empty EQUAL -1)
    # An empty argument of ARGN may be a keyword's value, or a file's name.
    list(FIND bitmaps "" empty)
  endif()
  if(empty GREATER_EQUAL 0 OR empty_argument)
    message(FATAL_ERROR "${where}: an empty file name among the bitmaps; remove "
                        "the empty argument")
  endif()
  # One match over the whole list finds whether any file may be refused;
  # a generator expression among them is taken as it stands.
  set(bad "")
  if(bitmaps MATCHES "${refused}|/;|/$")
    set(bad "${bitmaps}")
    list(FILTER bad INCLUDE REGEX "${refused}|/$")
    list(FILTER bad EXCLUDE REGEX "\\$<")
  endif()
  set(directories "${bad}")
  list(FILTER bad INCLUDE REGEX "${refused}")
  list(LENGTH bad bad_count)
  if(bad_count GREATER 0)
    list(GET bad 0 bad)
    message(FATAL_ERROR "${where}: the bitmap '${bad}' has a character ('\\', "
                        "'|', a bracket, a line break, and with Makefiles ':', "
                        "'#' or a tab) that the build files cannot carry; rename "
                        "the file")
  endif()
  list(LENGTH directories bad_count)
  if(bad_count GREATER 0)
    list(GET directories 0 bad)
    message(FATAL_ERROR "${where}: '${bad}' names a directory, not a bitmap file")
  endif()

  # The build step: an explicit one, the one beside an explicit vornix, or
  # vornix::bitmaps.
  set(program_target "")
  if(VORNIX_BITMAPS_EXECUTABLE)
    set(program "${VORNIX_BITMAPS_EXECUTABLE}")
  elseif(VORNIX_EXECUTABLE)
    get_filename_component(program "${VORNIX_EXECUTABLE}" DIRECTORY)
    get_filename_component(suffix "${VORNIX_EXECUTABLE}" LAST_EXT)
    set(program "${program}/vornix-bitmaps${suffix}")
    if(NOT EXISTS "${program}")
      message(FATAL_ERROR "${where}: there is no ${program} beside VORNIX_EXECUTABLE "
                          "(${VORNIX_EXECUTABLE}); install vornix whole, or set "
                          "VORNIX_BITMAPS_EXECUTABLE")
    endif()
  elseif(TARGET vornix::bitmaps)
    set(program "$<TARGET_FILE:vornix::bitmaps>")
    get_target_property(program_target vornix::bitmaps ALIASED_TARGET)
    if(NOT program_target)
      get_target_property(program_target vornix::bitmaps VORNIX_BUILT_BY)
    endif()
  else()
    message(FATAL_ERROR "${where}: no vornix program: call find_package(vornix), add "
                        "vornix with add_subdirectory() or FetchContent, or set "
                        "VORNIX_EXECUTABLE")
  endif()

  # The output name is fixed, so each target converts in a directory of its
  # own and two targets never share, or overwrite, a bitmap.inc. The list
  # is written when generating, once for each configuration, with its
  # generator expressions evaluated; the step reads it.
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/vornix_bitmaps/${target}")
  set(inc "${dir}/bitmap.inc")
  file(MAKE_DIRECTORY "${dir}")
  set(list_file "${dir}/bitmaps-$<CONFIG>.list")
  _vornix_named_entries(entries "${arg_UNPARSED_ARGUMENTS}" "${arg_NAMES}")
  list(APPEND entries ${group_entries})
  list(JOIN entries "\n" content)
  file(GENERATE OUTPUT "${list_file}" CONTENT "${content}\n")
  # The image options in a file that changes only with them, so that every
  # build tool converts again when they do.
  set(options_file "${dir}/image-options.txt")
  file(CONFIGURE OUTPUT "${options_file}" CONTENT "${image_arguments}\n")
  set(name_arguments "")
  # RENAME and SET are the step's to check, as it checks every name.
  foreach(rename IN LISTS arg_RENAME)
    list(APPEND name_arguments --rename "${rename}")
  endforeach()
  if("SET" IN_LIST arg_KEYWORDS_MISSING_VALUES)
    message(FATAL_ERROR "${where}: SET needs a value")
  elseif(NOT DEFINED arg_SET)
    # The target's name as an identifier a program may use: firmware.elf
    # gives firmware_elf, 2d-ui set_2d_ui.
    string(MAKE_C_IDENTIFIER "${target}" arg_SET)
    string(REGEX REPLACE "__+" "_" arg_SET "${arg_SET}")
    string(REGEX REPLACE "^_|_$" "" arg_SET "${arg_SET}")
    if(NOT arg_SET MATCHES "^[A-Za-z]")
      set(arg_SET "set_${arg_SET}")
    endif()
  endif()
  list(APPEND name_arguments --set "${arg_SET}")
  set(outputs "${inc}" "${dir}/bitmap_names.h")
  # The step knows the targets and refuses a bad one; the header each
  # writes is an output of the build.
  set(target_outputs "")
  foreach(library IN LISTS arg_TARGETS)
    list(APPEND name_arguments --target "${library}")
    if(library MATCHES "^words")
      set(library words)
    endif()
    list(APPEND target_outputs "${dir}/bitmap_${library}.h")
  endforeach()
  if(arg_COMPILE AND DEFINED arg_PIECE_SIZE)
    # The pieces are outputs of the build, counted here from the files; an
    # image cut into parts gives its count only when the step reads it.
    set(all_arguments ${call_arguments})
    foreach(group RANGE ${groups})
      list(APPEND all_arguments ${group_arguments_${group}})
    endforeach()
    foreach(keyword IN ITEMS TILE STRIPS FRAMES)
      if(keyword IN_LIST all_arguments)
        message(FATAL_ERROR "${where}: PIECE_SIZE counts the bitmaps when configuring, and "
                            "${keyword} cuts an image into as many as the image holds; "
                            "leave PIECE_SIZE out, and the step shares the data among the "
                            "pieces whatever their number")
      endif()
    endforeach()
  endif()
  if(arg_COMPILE)
    set(inc "${dir}/bitmap_arrays.h")
    set(given_prefix OFF)
    if(DEFINED arg_PREFIX OR "PREFIX" IN_LIST arg_KEYWORDS_MISSING_VALUES)
      set(given_prefix ON)
    endif()
    list(LENGTH bitmaps count)
    _vornix_pieces_setup("${where}" ${target} "${dir}" ${count} "${arg_PIECE_SIZE}"
                         "${arg_PREFIX}" ${given_prefix} "${arg_ARRAY_ATTRIBUTE}"
                         piece_arguments outputs)
    list(APPEND name_arguments ${piece_arguments})
    # The step checks the values, naming a bad one.
    foreach(keyword IN ITEMS ALIGN SECTION ARRAY_ATTRIBUTE)
      if(keyword IN_LIST arg_KEYWORDS_MISSING_VALUES)
        message(FATAL_ERROR "${where}: ${keyword} needs a value")
      endif()
      if(DEFINED arg_${keyword})
        string(TOLOWER "--${keyword}" option)
        string(REPLACE "_" "-" option "${option}")
        list(APPEND name_arguments "${option}" "${arg_${keyword}}")
      endif()
    endforeach()
  elseif(DEFINED arg_PIECE_SIZE OR DEFINED arg_PREFIX)
    message(FATAL_ERROR "${where}: PIECE_SIZE and PREFIX go with COMPILE")
  elseif(DEFINED arg_ALIGN OR DEFINED arg_SECTION OR DEFINED arg_ARRAY_ATTRIBUTE)
    message(FATAL_ERROR "${where}: ALIGN, SECTION and ARRAY_ATTRIBUTE go with COMPILE; "
                        "without it, the definition of BYTE before #include \"bitmap.inc\" "
                        "places the arrays")
  endif()
  list(APPEND outputs ${target_outputs})
  set_property(TARGET ${target} PROPERTY VORNIX_BITMAP_INC "${inc}")
  _vornix_bitmaps_step(${target} "${dir}" "${list_file}" "${program}"
                       "${program_target}" "${bitmaps}" "${name_arguments}"
                       "${image_arguments}" "${options_file};${image_depends}"
                       "${outputs}")

  target_include_directories(${target} PRIVATE "${dir}")
  if(arg_OUT_VAR)
    set(${arg_OUT_VAR} "${inc}" PARENT_SCOPE)
  endif()
endfunction()

# The lines of a list for `files`, each of the first given one of `names`
# on the line before it ("--name icon"); the step refuses any name left over
# after the last.
function(_vornix_named_entries out files names)
  if(names STREQUAL "")
    set(${out} "${files}" PARENT_SCOPE)
    return()
  endif()
  list(LENGTH names given)
  list(LENGTH files count)
  set(named ${given})
  if(named GREATER count)
    set(named ${count})
  endif()
  set(entries "")
  if(named GREATER 0)
    # Appending to a long list copies it whole, so the pairs gather in a
    # short one first, and configuring stays linear in the list's length.
    list(SUBLIST files 0 ${named} head)
    list(SUBLIST names 0 ${named} paired)
    set(chunk "")
    set(chunk_length 0)
    foreach(name file IN ZIP_LISTS paired head)
      list(APPEND chunk "--name ${name}" "${file}")
      math(EXPR chunk_length "${chunk_length} + 1")
      if(chunk_length EQUAL 64)
        list(APPEND entries "${chunk}")
        set(chunk "")
        set(chunk_length 0)
      endif()
    endforeach()
    if(chunk_length GREATER 0)
      list(APPEND entries "${chunk}")
    endif()
  endif()
  if(named LESS count)
    list(SUBLIST files ${named} -1 rest)
    list(APPEND entries ${rest})
  endif()
  if(named LESS given)
    list(SUBLIST names ${named} -1 names)
    list(TRANSFORM names PREPEND "--name ")
    list(APPEND entries ${names})
  endif()
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

# The image keywords of vornix_add_bitmaps() and its groups: those with a
# value in <out_valued>, the flags in <out_flags>.
function(_vornix_image_keywords out_valued out_flags)
  set(${out_valued} FORMAT THRESHOLD BACKGROUND DITHER PALETTE_FORMAT QUANTIZE PALETTE
                    COMPRESS CROP ROTATE FLIP RESIZE FIT TILE TILE_FIRST TILE_COUNT PARENT_SCOPE)
  set(${out_flags} INVERT COMPRESS_ALWAYS ORIENT STRIPS FRAMES PARENT_SCOPE)
endfunction()

# The image options that cmake_parse_arguments() found under the prefix
# `parsed` (parsed_FORMAT, parsed_INVERT, ...) as the step's arguments
# (`out_arguments`) and as the lines of a list (`out_lines`: "--format
# rgb565"); the files they name (PALETTE) are appended to `depends`, from
# the caller's directory. Taken from the caller's parse, so that the files
# among the arguments are not gone through again.
function(_vornix_image_options where parsed out_arguments out_lines depends)
  _vornix_image_keywords(valued flags)
  set(arguments "")
  set(lines "")
  set(inputs "${${depends}}")
  foreach(keyword IN LISTS valued flags)
    if(keyword IN_LIST ${parsed}_KEYWORDS_MISSING_VALUES)
      message(FATAL_ERROR "${where}: ${keyword} needs a value")
    endif()
    string(TOLOWER "--${keyword}" option)
    string(REPLACE "_" "-" option "${option}")
    if(keyword IN_LIST flags)
      if(${parsed}_${keyword})
        list(APPEND arguments "${option}")
        list(APPEND lines "${option}")
      endif()
    elseif(DEFINED ${parsed}_${keyword})
      set(value "${${parsed}_${keyword}}")
      if(keyword STREQUAL "PALETTE")
        # The palette file is an input of the step, from the caller's
        # directory.
        cmake_path(ABSOLUTE_PATH value BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
        list(APPEND inputs "${value}")
      endif()
      list(APPEND arguments "${option}" "${value}")
      list(APPEND lines "${option} ${value}")
    endif()
  endforeach()
  set(${out_arguments} "${arguments}" PARENT_SCOPE)
  set(${out_lines} "${lines}" PARENT_SCOPE)
  set(${depends} "${inputs}" PARENT_SCOPE)
endfunction()

# `inputs` is the image options' file and the files the options name.
function(_vornix_bitmaps_step target dir list_file program program_target
         bitmaps name_arguments image_arguments inputs outputs)
  # The target's sources and include path as the build has them, generator
  # expressions evaluated, written when generating: the step reads them at
  # every build and fails, naming it, on a bitmap.inc, bitmap_names.h or
  # bitmap_arrays.h in a directory of a source or of the include path before
  # its own, where #include would find it first. Relative sources are
  # relative to the target's directory, where the check runs. The sources
  # in the step's own directory (the pieces of COMPILE, CMake's .rule
  # files) are left out, since the step stops at its own directory.
  string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" own_pattern "${dir}")
  string(REPLACE ">" "$<ANGLE-R>" own_pattern "${own_pattern}")
  string(REPLACE "," "$<COMMA>" own_pattern "${own_pattern}")
  string(REPLACE ";" "$<SEMICOLON>" own_pattern "${own_pattern}")
  set(sources "$<FILTER:$<TARGET_PROPERTY:${target},SOURCES>,EXCLUDE,^${own_pattern}/>")
  set(shadow_list "${dir}/shadow-$<CONFIG>.list")
  # (TARGET before CONTENT crashes CMake 3.25.)
  file(GENERATE OUTPUT "${shadow_list}" CONTENT
       "$<JOIN:${sources},\n>\n$<JOIN:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,\n>\n"
       TARGET ${target})
  get_target_property(source_dir ${target} SOURCE_DIR)
  add_custom_target(${target}_vornix_shadow
    COMMAND "${program}" -o "${dir}" --check-shadow --no-shadow-list "${shadow_list}"
    WORKING_DIRECTORY "${source_dir}"
    COMMENT "Checking the include path of ${target} for a stray bitmap.inc"
    VERBATIM)
  # Ninja takes byproducts as outputs of the step like the others; given as
  # such, all but the first, they spare CMake resolving every bitmap among
  # the dependencies a second time for the target whose sources the pieces
  # are. Other generators know no rule for a byproduct.
  set(byproducts "")
  if(CMAKE_GENERATOR MATCHES "Ninja")
    set(byproducts "${outputs}")
    list(POP_FRONT byproducts outputs)
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    BYPRODUCTS ${byproducts}
    COMMAND "${program}" -o "${dir}" ${image_arguments} --list "${list_file}"
            ${name_arguments}
    WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
    DEPENDS ${bitmaps} "${list_file}" ${inputs} "${program}"
    COMMENT "Converting bitmaps for ${target}"
    VERBATIM)
  # A custom command is attached to targets of its own directory only, and
  # the caller's directory need not be the target's: a target defined here
  # carries the step, and the user's target depends on it. The check comes
  # first, so that nothing is converted or compiled past a stray file.
  add_custom_target(${target}_vornix_bitmaps DEPENDS ${outputs})
  add_dependencies(${target}_vornix_bitmaps ${target}_vornix_shadow)
  if(program_target)
    add_dependencies(${target}_vornix_shadow ${program_target})
  endif()
  add_dependencies(${target} ${target}_vornix_bitmaps)
endfunction()

include("${CMAKE_CURRENT_LIST_DIR}/vornixPieces.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/vornixFont.cmake")

cmake_policy(POP)

# SPDX-License-Identifier: MIT
# vornix_add_font(<target> FONT <font file> [SIZE <px>] [RANGE <list>...]
#                 [FORMAT <layout>] [MISSING error|skip] [GFX <name>]
#                 [COMPILE [PREFIX <prefix>]] [OUT_VAR <variable>])
#
# Converts a TrueType, OpenType or BDF font at build time, as vornix-font
# does (see its manual page for SIZE, RANGE, FORMAT, MISSING and GFX), into
# a bitmap.inc and a font.h of the target's own (and <name>.h with GFX), and
# puts their directory on the target's include path, so that the target's
# sources can say
#
#   #define BYTE static const unsigned char
#   #include "bitmap.inc"
#   #include "font.h"
#
# A relative FONT is taken from the current source directory. RANGE may be
# given as several values, which add up. The conversion runs again whenever
# the font, an option or the program changes. A target takes either its
# fonts or its bitmaps (vornix_add_bitmaps()) this way, since both give it a
# bitmap.inc: put a font into a target of its own, a static library, to
# have both. OUT_VAR receives the path of the generated font.h.
#
# With COMPILE the build compiles the glyph bitmaps and the tables into the
# target, under global names that start with <prefix> (by default the
# target's and the font file's names as C identifiers, each followed by
# '_'), and the target's sources include <prefix>font.h alone, from any
# unit; a target may so hold several fonts, each with a prefix of its own.
# The prefix is one of the array prefixes of the build (COMPILE of
# vornix_add_bitmaps() too), which may not repeat. OUT_VAR then receives the
# path of <prefix>font.h. A compiled font takes no bitmap.inc of the
# target's, so that a target may also have bitmaps.
#
# The program run is vornix-font: VORNIX_FONT_EXECUTABLE when that is set,
# else the vornix-font beside VORNIX_EXECUTABLE when that is set, else
# vornix::vornix-font (the installed package's, or the one built by vornix
# as a subproject, also in a cross build, where it is built for this
# machine).
set(VORNIX_FONT_EXECUTABLE "" CACHE FILEPATH
    "The vornix-font that vornix_add_font runs (empty: beside VORNIX_EXECUTABLE, or vornix::vornix-font)")

function(vornix_add_font target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "COMPILE"
                        "FONT;SIZE;FORMAT;MISSING;GFX;PREFIX;OUT_VAR" "RANGE")
  set(where "vornix_add_font(${target})")
  if(NOT TARGET ${target})
    message(FATAL_ERROR "${where}: there is no target named '${target}'; define it "
                        "with add_executable() or add_library() first")
  endif()
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  get_target_property(aliased ${target} ALIASED_TARGET)
  if(imported OR aliased OR
     NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
    message(FATAL_ERROR "${where}: '${target}' is no executable or library this project "
                        "builds; call vornix_add_font for the one whose sources include "
                        "font.h")
  endif()
  get_target_property(done ${target} VORNIX_BITMAP_INC)
  if(done AND NOT arg_COMPILE)
    message(FATAL_ERROR "${where}: '${target}' already has a bitmap.inc (${done}); put "
                        "the font into a target of its own")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    list(GET arg_UNPARSED_ARGUMENTS 0 extra)
    message(FATAL_ERROR "${where}: '${extra}' is no keyword of vornix_add_font")
  endif()
  if(NOT arg_FONT)
    message(FATAL_ERROR "${where}: FONT names the font file to convert")
  endif()
  get_filename_component(font "${arg_FONT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if("PREFIX" IN_LIST ARGN AND NOT arg_COMPILE)
    message(FATAL_ERROR "${where}: PREFIX names the arrays of COMPILE; give COMPILE too")
  endif()

  # The options go to vornix-font as they are: it refuses a bad one,
  # naming it, when the build runs.
  set(arguments "")
  foreach(keyword IN ITEMS SIZE FORMAT MISSING GFX)
    if(DEFINED arg_${keyword})
      string(TOLOWER "${keyword}" option)
      list(APPEND arguments "--${option}" "${arg_${keyword}}")
    endif()
  endforeach()
  foreach(range IN LISTS arg_RANGE)
    list(APPEND arguments --range "${range}")
  endforeach()

  set(program_target "")
  if(VORNIX_FONT_EXECUTABLE)
    set(program "${VORNIX_FONT_EXECUTABLE}")
  elseif(VORNIX_EXECUTABLE)
    get_filename_component(program "${VORNIX_EXECUTABLE}" DIRECTORY)
    get_filename_component(suffix "${VORNIX_EXECUTABLE}" LAST_EXT)
    set(program "${program}/vornix-font${suffix}")
    if(NOT EXISTS "${program}")
      message(FATAL_ERROR "${where}: there is no ${program} beside VORNIX_EXECUTABLE "
                          "(${VORNIX_EXECUTABLE}); install vornix whole, or set "
                          "VORNIX_FONT_EXECUTABLE")
    endif()
  elseif(TARGET vornix::vornix-font)
    set(program "$<TARGET_FILE:vornix::vornix-font>")
    get_target_property(program_target vornix::vornix-font ALIASED_TARGET)
    if(NOT program_target)
      get_target_property(program_target vornix::vornix-font VORNIX_BUILT_BY)
    endif()
  else()
    message(FATAL_ERROR "${where}: no vornix program: call find_package(vornix), add "
                        "vornix with add_subdirectory() or FetchContent, or set "
                        "VORNIX_EXECUTABLE")
  endif()

  set(dir "${CMAKE_CURRENT_BINARY_DIR}/vornix_fonts/${target}")
  file(MAKE_DIRECTORY "${dir}")
  if(arg_COMPILE)
    # cmake_parse_arguments leaves an empty PREFIX undefined, as if none
    # were given.
    if(NOT DEFINED arg_PREFIX AND "PREFIX" IN_LIST ARGN)
      message(FATAL_ERROR "${where}: a compiled font needs a PREFIX for its names")
    elseif(DEFINED arg_PREFIX)
      set(prefix "${arg_PREFIX}")
    else()
      get_filename_component(stem "${font}" NAME_WE)
      string(MAKE_C_IDENTIFIER "${target}" prefix)
      string(MAKE_C_IDENTIFIER "${stem}" stem)
      string(APPEND prefix "_${stem}_")
    endif()
    _vornix_pieces_prefix("${where}" "${target}" "${prefix}" TRUE prefix)
    _vornix_compiled_suffix("${where}" suffix)
    set(header "${dir}/${prefix}font.h")
    set(outputs "${dir}/${prefix}font.inc" "${header}" "${dir}/${prefix}font${suffix}")
    list(APPEND arguments --compile "${prefix}" --source-suffix "${suffix}")
    set(name "${prefix}font")
  else()
    set(header "${dir}/font.h")
    set(outputs "${dir}/bitmap.inc" "${header}")
    set(name "font")
  endif()
  if(DEFINED arg_GFX)
    list(APPEND outputs "${dir}/${arg_GFX}.h")
  endif()
  # The options in a file that changes only with them, so that every build
  # tool converts again when they do.
  set(options_file "${dir}/${name}-options.txt")
  file(CONFIGURE OUTPUT "${options_file}" CONTENT "${arguments}\n")
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND "${program}" "${font}" ${arguments} "${dir}"
    DEPENDS "${font}" "${options_file}" "${program}"
    COMMENT "Converting the font ${arg_FONT} for ${target}"
    VERBATIM)
  set(step ${target}_vornix_${name})
  add_custom_target(${step} DEPENDS ${outputs})
  if(program_target)
    add_dependencies(${step} ${program_target})
  endif()
  add_dependencies(${target} ${step})
  target_include_directories(${target} PRIVATE "${dir}")
  if(arg_COMPILE)
    _vornix_add_compiled_sources(${target} "${dir}/${prefix}font${suffix}")
  else()
    set_property(TARGET ${target} PROPERTY VORNIX_BITMAP_INC "${dir}/bitmap.inc")
  endif()
  if(arg_OUT_VAR)
    set(${arg_OUT_VAR} "${header}" PARENT_SCOPE)
  endif()
endfunction()

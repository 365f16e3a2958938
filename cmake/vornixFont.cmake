# SPDX-License-Identifier: MIT
# vornix_add_font(<target> FONT <font file> [SIZE <px>] [RANGE <list>...]
#                 [FORMAT <layout>] [MISSING error|skip] [GFX <name>]
#                 [OUT_VAR <variable>])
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
# The program run is vornix-font: VORNIX_FONT_EXECUTABLE when that is set,
# else the vornix-font beside VORNIX_EXECUTABLE when that is set, else
# vornix::vornix-font (the installed package's, or the one built by vornix
# as a subproject, also in a cross build, where it is built for this
# machine).
set(VORNIX_FONT_EXECUTABLE "" CACHE FILEPATH
    "The vornix-font that vornix_add_font runs (empty: beside VORNIX_EXECUTABLE, or vornix::vornix-font)")

function(vornix_add_font target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FONT;SIZE;FORMAT;MISSING;GFX;OUT_VAR"
                        "RANGE")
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
  if(done)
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
  set(outputs "${dir}/bitmap.inc" "${dir}/font.h")
  if(DEFINED arg_GFX)
    list(APPEND outputs "${dir}/${arg_GFX}.h")
  endif()
  # The options in a file that changes only with them, so that every build
  # tool converts again when they do.
  set(options_file "${dir}/font-options.txt")
  file(CONFIGURE OUTPUT "${options_file}" CONTENT "${arguments}\n")
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND "${program}" "${font}" ${arguments} "${dir}"
    DEPENDS "${font}" "${options_file}" "${program}"
    COMMENT "Converting the font ${arg_FONT} for ${target}"
    VERBATIM)
  add_custom_target(${target}_vornix_font DEPENDS ${outputs})
  if(program_target)
    add_dependencies(${target}_vornix_font ${program_target})
  endif()
  add_dependencies(${target} ${target}_vornix_font)
  target_include_directories(${target} PRIVATE "${dir}")
  set_property(TARGET ${target} PROPERTY VORNIX_BITMAP_INC "${dir}/bitmap.inc")
  if(arg_OUT_VAR)
    set(${arg_OUT_VAR} "${dir}/font.h" PARENT_SCOPE)
  endif()
endfunction()

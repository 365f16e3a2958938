# SPDX-License-Identifier: MIT
# COMPILE of vornix_add_bitmaps(): the build compiles the arrays into the
# target itself, in pieces, and its sources include bitmap_arrays.h alone.
# Included by vornixBitmaps.cmake, whose policies it keeps.

# Sets <out_arguments> to the step's options that cut a list of <count>
# bitmaps into pieces and <out_pieces> to the number of pieces the build
# compiles.
# With PIECE_SIZE, pieces of that many bitmaps. Without it, the step shares
# the data it writes (an image's pixel data, not its file) among pieces of
# about `piece_bytes` each, when it runs, evenly among them all once the
# data outgrows them: the build has a piece for every 8 bitmaps, room for
# each at its largest, 32768 bytes, and never more than `most_pieces`, so
# that configuring costs the same for any length of the list. The pieces
# the data leaves empty declare nothing and compile in no time.
function(_vornix_pieces_plan where count piece_size out_arguments out_pieces)
  # A piece holds about this many data bytes: enough that starting the
  # compiler costs little beside compiling the piece (about 10 ms against
  # 0.3 s with gcc 12), few enough that a change of one bitmap recompiles a
  # small part of a large set and that the pieces keep several cores busy.
  # Set here, not beside the functions: they are called from the user's
  # directories, which do not see the variables of vornix's own.
  set(piece_bytes 262144)
  set(most_pieces 64)
  if(piece_size STREQUAL "")
    math(EXPR pieces "(${count} * 32768 + ${piece_bytes} - 1) / ${piece_bytes}")
    if(pieces GREATER most_pieces)
      set(pieces ${most_pieces})
    endif()
    set(arguments --piece-bytes ${piece_bytes})
  elseif(piece_size MATCHES "^[1-9][0-9]*$")
    math(EXPR pieces "(${count} + ${piece_size} - 1) / ${piece_size}")
    set(arguments --piece-size ${piece_size})
  else()
    message(FATAL_ERROR "${where}: PIECE_SIZE ${piece_size} is no number of bitmaps; "
                        "give 1 or more")
  endif()
  list(APPEND arguments --pieces ${pieces})
  set(${out_arguments} "${arguments}" PARENT_SCOPE)
  set(${out_pieces} ${pieces} PARENT_SCOPE)
endfunction()

# Sets <out_prefix> to the prefix of the global array names: PREFIX when
# given, else the target's name as a C identifier and '_'. Two targets of
# one build may not share a prefix, or their arrays would clash.
function(_vornix_pieces_prefix where target prefix given out_prefix)
  if(NOT given)
    string(MAKE_C_IDENTIFIER "${target}" prefix)
    string(APPEND prefix "_")
  endif()
  if(NOT prefix MATCHES "^([A-Za-z]([A-Za-z0-9]|_[A-Za-z0-9])*_?)?$")
    message(FATAL_ERROR "${where}: the prefix '${prefix}' of the array names is no "
                        "start of a C identifier that the compiler leaves to programs "
                        "(letters, digits and single '_', a letter first); give "
                        "another with PREFIX")
  endif()
  get_property(taken GLOBAL PROPERTY VORNIX_ARRAY_PREFIXES)
  foreach(entry IN LISTS taken)
    if(entry MATCHES "^([^=]*)=(.*)$" AND CMAKE_MATCH_1 STREQUAL "${prefix}")
      message(FATAL_ERROR "${where}: the arrays of '${CMAKE_MATCH_2}' already have the "
                          "prefix '${prefix}'; give one of the two another with PREFIX")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VORNIX_ARRAY_PREFIXES "${prefix}=${target}")
  set(${out_prefix} "${prefix}" PARENT_SCOPE)
endfunction()

# Sets <out_suffix> to the suffix of the sources that define arrays: C
# where the project has C, else C++.
function(_vornix_compiled_suffix where out_suffix)
  get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  if("C" IN_LIST languages)
    set(${out_suffix} .c PARENT_SCOPE)
  elseif("CXX" IN_LIST languages)
    set(${out_suffix} .cpp PARENT_SCOPE)
  else()
    message(FATAL_ERROR "${where}: COMPILE needs C or C++ enabled in the project, to "
                        "compile the arrays")
  endif()
endfunction()

# Adds the generated sources that define arrays to <target>. Each stays a
# unit of its own: a unity build would join them, and their blocks' names
# clash.
function(_vornix_add_compiled_sources target)
  set_source_files_properties(${ARGN} PROPERTIES
    GENERATED ON SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON
    SKIP_AUTOGEN ON)
  target_sources(${target} PRIVATE ${ARGN})
endfunction()

set(VORNIX_ARRAY_FORM "" CACHE STRING
    "The form of COMPILE's arrays (text, string, bytes, incbin, embed; empty: the fastest the compiler takes)")

# The probes of the forms, shared with the Meson build: a property, since
# the functions run in the callers' directories, which do not see the
# variables of this one.
set_property(GLOBAL PROPERTY VORNIX_FORM_PROBES "${CMAKE_CURRENT_LIST_DIR}/array_forms")

# Sets <out_result> to whether the compiler of <language> (C or CXX) builds
# the probe of <form> into a program, warning-free, and caches the answer.
function(_vornix_form_probe language form out_result)
  set(variable VORNIX_ARRAY_FORM_${form}_${language})
  if(NOT DEFINED ${variable})
    get_property(probes GLOBAL PROPERTY VORNIX_FORM_PROBES)
    set(dir "${CMAKE_BINARY_DIR}/CMakeFiles/vornix_form_probe")
    file(READ "${probes}/probe_main.c" main)
    file(READ "${probes}/${form}.c" source)
    set(file "${dir}/${form}.c")
    if(language STREQUAL "CXX")
      string(APPEND file "pp")
    endif()
    # #embed finds the data beside the source, as a piece's .inc; the
    # assembler by its whole path, in a string of the assembler's in a C
    # string.
    configure_file("${probes}/form_probe.bin" "${dir}/form_probe.bin" COPYONLY)
    string(REPLACE "\\" "\\\\\\\\" data "${dir}/form_probe.bin")
    string(REPLACE "\"" "\\\\\\\"" data "${data}")
    string(REPLACE "\\\"form_probe.bin\\\"" "\\\"${data}\\\"" source "${source}")
    file(WRITE "${file}" "${main}${source}")
    try_compile(works "${dir}/${variable}" SOURCES "${file}"
                COMPILE_DEFINITIONS -Wall -Wextra -Wpedantic -Werror)
    set(${variable} ${works} CACHE INTERNAL "Whether COMPILE's arrays can take a form")
  endif()
  set(${out_result} ${${variable}} PARENT_SCOPE)
endfunction()

# Sets <out_form> to the form of the arrays for pieces in <language>: the
# cache's VORNIX_ARRAY_FORM when set, else the fastest form the compiler
# takes. The assembler's .incbin reads the data as it is; #embed and C
# strings come next, for C; the array text, which any compiler takes, is
# the fallback, and the only form for compilers other than GCC's and
# Clang's. A form that cannot carry the attribute text <attribute> (the
# assembler's) is not chosen with one. Each probe runs once a build tree.
function(_vornix_array_form language attribute out_form)
  if(NOT VORNIX_ARRAY_FORM STREQUAL "")
    set(${out_form} ${VORNIX_ARRAY_FORM} PARENT_SCOPE)
    return()
  endif()
  set(${out_form} text PARENT_SCOPE)
  if(NOT CMAKE_${language}_COMPILER_ID MATCHES "^(GNU|Clang|AppleClang)$")
    return()
  endif()
  set(forms "")
  if(attribute STREQUAL "")
    list(APPEND forms incbin bytes)
  endif()
  if(language STREQUAL "C")
    list(APPEND forms embed string)
  endif()
  foreach(form IN LISTS forms)
    _vornix_form_probe(${language} ${form} works)
    if(works)
      set(${out_form} ${form} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# Sets <out_arguments> to the step's options for the pieces and <out_outputs>
# to the files it writes in <dir>, and adds the pieces' sources to <target>.
# They are C where the project has C, else C++.
# The arrays take the fastest form the compiler takes (_vornix_array_form()),
# with the attribute text <attribute> of ARRAY_ATTRIBUTE.
function(_vornix_pieces_setup where target dir count piece_size prefix given_prefix
         attribute out_arguments out_outputs)
  _vornix_pieces_plan("${where}" ${count} "${piece_size}" arguments pieces)
  _vornix_pieces_prefix("${where}" "${target}" "${prefix}" "${given_prefix}" prefix)
  _vornix_compiled_suffix("${where}" suffix)
  set(outputs "${dir}/bitmap_arrays.h")
  set(sources "")
  math(EXPR last "${pieces} - 1")
  foreach(piece RANGE ${last})
    list(APPEND outputs "${dir}/piece${piece}.inc" "${dir}/piece${piece}${suffix}")
    list(APPEND sources "${dir}/piece${piece}${suffix}")
  endforeach()
  _vornix_add_compiled_sources(${target} ${sources})
  set(language C)
  if(suffix STREQUAL ".cpp")
    set(language CXX)
  endif()
  _vornix_array_form(${language} "${attribute}" form)
  list(APPEND arguments --piece-suffix ${suffix} --array-form ${form})
  if(NOT prefix STREQUAL "")
    list(APPEND arguments --prefix "${prefix}")
  endif()
  set(${out_arguments} "${arguments}" PARENT_SCOPE)
  set(${out_outputs} "${outputs}" PARENT_SCOPE)
endfunction()

#!/bin/sh
# SPDX-License-Identifier: MIT
# Compiled fonts: a program with two fonts, each compiled once under global
# names of its own prefix, built through vornix_add_font(... COMPILE) with
# gcc and clang in C and C++, through the make fragment's COMPILE and
# through Meson custom targets, warnings as errors. It prints the fonts'
# metrics, kerning and glyph bytes, which must be those a program with the
# plain bitmap.inc and font.h of each font prints, and each compiled .inc
# must be that bitmap.inc byte for byte. With arm-none-eabi-gcc, the same
# program as Cortex-M firmware: the fonts' arrays and tables in .rodata.
#   font_compile_test.sh <cmake> <vornix> <make> <meson or ""> <arm-none-eabi-gcc or ""> <source dir>
cmake=$1
vornix=$2
make=$3
meson=$4
arm_gcc=$5
source=$6
. "$(dirname "$0")/lib.sh"
font_program=$(dirname "$vornix")/vornix-font
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
program=$source/tests/font_compile
warnings="-Wall -Wextra -Wpedantic -Werror"
small_prefix=fonts_DejaVuSans_

# The two fonts in plain form, and what a program with each prints.
mkdir "$tmp/small" "$tmp/big"
quiet "$font_program" "$font" --size 12 "$tmp/small"
quiet "$font_program" "$font" --size 20 --format gray4 --range 0x41-0x5A,0xC0-0xC5 "$tmp/big"
for f in small big; do
  # shellcheck disable=SC2086
  quiet gcc $warnings -I"$tmp/$f" -I"$program" -o "$tmp/$f/dump" "$program/plain_font.c"
  "$tmp/$f/dump" >> "$tmp/expected" || fail "the plain $f font's program failed"
done
grep -q "^U+0041 " "$tmp/expected" || fail "the plain programs print no glyphs"

# same_fonts <label> <program> <directory of the small font> [of the big one]
same_fonts() {
  "$2" > "$tmp/printed" || fail "$1: the program with two compiled fonts failed"
  cmp "$tmp/expected" "$tmp/printed" ||
    fail "$1: the compiled fonts differ from the plain ones: $(diff "$tmp/expected" "$tmp/printed" | head -5)"
  cmp "$tmp/small/bitmap.inc" "$3/${small_prefix}font.inc" ||
    fail "$1: ${small_prefix}font.inc is not the plain bitmap.inc"
  cmp "$tmp/big/bitmap.inc" "${4:-$3}/big_font.inc" || fail "$1: big_font.inc is not the plain bitmap.inc"
}

for compiler in "C gcc .c" "C clang .c" "CXX g++ .cpp" "CXX clang++ .cpp"; do
  # shellcheck disable=SC2086
  set -- $compiler
  echo "-- CMake, $2"
  build=$tmp/cmake-$2
  quiet "$cmake" -S "$program" -B "$build" -G Ninja -DVORNIX_SOURCE="$source" \
    -DVORNIX_EXECUTABLE="$vornix" -DFONT="$font" -DLANG="$1" -DCMAKE_"$1"_COMPILER="$2"
  grep -q "font header: $build/vornix_fonts/fonts/${small_prefix}font.h" "$tmp/log" ||
    fail_log "CMake: OUT_VAR is not the compiled font's header"
  quiet "$cmake" --build "$build"
  [ -f "$build/vornix_fonts/fonts/big_font$3" ] || fail "CMake, $2: no big_font$3"
  same_fonts "CMake, $2" "$build/fonts" "$build/vornix_fonts/fonts"
done
quiet "$cmake" --build "$build"
grep -q "Converting the font" "$tmp/log" && fail_log "CMake: unchanged fonts were converted again"

echo "-- CMake, refused prefixes"
mkdir "$tmp/refused"
# The keywords of a second font beside a compiled one with the default
# prefix, and the message that refuses them.
while IFS='|' read -r keywords message; do
  cat > "$tmp/refused/CMakeLists.txt" <<END
cmake_minimum_required(VERSION 3.22)
project(refused C)
include("$source/cmake/vornixBitmaps.cmake")
add_executable(fonts "$program/two_fonts.c")
vornix_add_font(fonts FONT "$font" SIZE 12 COMPILE)
vornix_add_font(fonts FONT "$font" SIZE 14 $keywords)
END
  rm -rf "$tmp/refused/build"
  "$cmake" -S "$tmp/refused" -B "$tmp/refused/build" -DVORNIX_EXECUTABLE="$vornix" \
    > "$tmp/log" 2>&1 && fail "CMake took $keywords"
  tr '\n' ' ' < "$tmp/log" | tr -s ' ' | grep -qF "$message" || fail_log "CMake: no message for $keywords"
done <<'CASES'
COMPILE|the arrays of 'fonts' already have the prefix 'fonts_DejaVuSans_'
PREFIX p_|PREFIX names the arrays of COMPILE; give COMPILE too
COMPILE PREFIX ""|a compiled font needs a PREFIX for its names
COMPILE PREFIX 9x_|the prefix '9x_' of the array names is no start of a C identifier
COMPILE PREFIX a__b_|the prefix 'a__b_' of the array names is no start of a C identifier
CASES

echo "-- CMake, a compiled font beside plain bitmaps in one target"
mkdir "$tmp/beside"
bitmap_file "$tmp/beside/dot.bin" 8 1 1
cat > "$tmp/beside/CMakeLists.txt" <<END
cmake_minimum_required(VERSION 3.22)
project(beside C)
include("$source/cmake/vornixBitmaps.cmake")
add_compile_options($warnings)
add_executable(app main.c)
vornix_add_font(app FONT "$font" SIZE 12 RANGE 0x41 COMPILE PREFIX f_)
vornix_add_bitmaps(app dot.bin)
END
cat > "$tmp/beside/main.c" <<'END'
#define BYTE static const unsigned char
#include "bitmap.inc"
#include "f_font.h"

int main(void) { return bitmap00[0] == 0 || F_ROWS(f_find(0x41))[0] == 0; }
END
quiet "$cmake" -S "$tmp/beside" -B "$tmp/beside/build" -G Ninja -DVORNIX_EXECUTABLE="$vornix"
quiet "$cmake" --build "$tmp/beside/build"
"$tmp/beside/build/app" || fail "the program with a compiled font and bitmaps failed"

for compiler in gcc clang g++; do
  echo "-- make, $compiler"
  dir=$tmp/make-$compiler
  mkdir "$dir"
  cat > "$dir/Makefile" <<MAKE
include $source/make/vornix.mk
CC = $compiler
CFLAGS = $warnings
${small_prefix%_}_FONT = $font
${small_prefix%_}_SIZE = 12
${small_prefix%_}_COMPILE = yes
big_FONT = $font
big_SIZE = 20
big_FORMAT = gray4
big_RANGE = 0x41-0x5A 0xC0-0xC5
big_COMPILE = yes
\$(call vornix_font,${small_prefix%_})
\$(call vornix_font,big)

fonts: $program/two_fonts.c \$(${small_prefix%_}_OUTPUTS) \$(big_OUTPUTS) \$(${small_prefix%_}_OBJECTS) \$(big_OBJECTS)
	\$(CC) \$(CFLAGS) \$(${small_prefix%_}_CFLAGS) \$(big_CFLAGS) -I$program -o \$@ $program/two_fonts.c \
	  \$(${small_prefix%_}_OBJECTS) \$(big_OBJECTS)
MAKE
  (cd "$dir" && "$make" VORNIX="$vornix" > "$tmp/log" 2>&1) || fail_log "make, $compiler failed"
  same_fonts "make, $compiler" "$dir/fonts" "$dir/vornix_fonts/${small_prefix%_}" \
    "$dir/vornix_fonts/big"
done
(cd "$dir" && "$make" VORNIX="$vornix" > "$tmp/log" 2>&1) || fail_log "make failed"
grep -q "vornix-font\|$compiler" "$tmp/log" && fail_log "make converted or compiled unchanged fonts again"

if [ -n "$meson" ]; then
  for language in c cpp; do
    echo "-- Meson, $language"
    project=$tmp/meson-$language
    mkdir "$project"
    cp "$program/glyph_dump.h" "$project/"
    cp "$program/two_fonts.c" "$project/two_fonts.$language"
    cat > "$project/meson.build" <<MESON
project('fonts', '$language', default_options: ['warning_level=3', 'werror=true'])
vornix_font = find_program('vornix-font', native: true)
small = custom_target('small',
  input: files('$font'),
  output: ['${small_prefix}font.inc', '${small_prefix}font.h', '${small_prefix}font.$language'],
  command: [vornix_font, '@INPUT@', '--size', '12', '--compile', '${small_prefix}',
            '--source-suffix', '.$language', '@OUTDIR@'])
big = custom_target('big',
  input: files('$font'),
  output: ['big_font.inc', 'big_font.h', 'big_font.$language'],
  command: [vornix_font, '@INPUT@', '--size', '20', '--format', 'gray4',
            '--range', '0x41-0x5A,0xC0-0xC5', '--compile', 'big_',
            '--source-suffix', '.$language', '@OUTDIR@'])
executable('fonts', 'two_fonts.$language', small, big)
MESON
    PATH="$(dirname "$vornix"):$PATH" quiet "$meson" setup "$project/build" "$project"
    PATH="$(dirname "$vornix"):$PATH" quiet "$meson" compile -C "$project/build"
    grep -q -- "-Werror" "$project/build/build.ninja" || fail "Meson: the build has no -Werror"
    same_fonts "Meson, $language" "$project/build/fonts" "$project/build"
  done
fi

[ -n "$arm_gcc" ] || exit 0
echo "-- CMake, Cortex-M firmware"
cat > "$tmp/cortex-m4.cmake" <<END
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER "$arm_gcc")
set(CMAKE_C_FLAGS_INIT "-mcpu=cortex-m4 -mthumb -Os")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-specs=nosys.specs")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
END
firmware=$tmp/firmware
quiet "$cmake" -S "$program" -B "$firmware" -G Ninja -DVORNIX_SOURCE="$source" \
  -DVORNIX_EXECUTABLE="$vornix" -DFONT="$font" -DLANG=C -DCMAKE_TOOLCHAIN_FILE="$tmp/cortex-m4.cmake"
quiet "$cmake" --build "$firmware"
[ "$(od -An -tx1 -j18 -N2 "$firmware/fonts" | tr -d ' ')" = 2800 ] || fail "the firmware is no ARM program"
tools=$(dirname "$(command -v "$arm_gcc")")/arm-none-eabi
for prefix in $small_prefix big_; do
  for name in bitmap00_data bitmaps glyphs ranges kerning; do
    symbol=$prefix$name
    "$tools-nm" "$firmware/fonts" | grep -q " R $symbol$" || fail "$symbol is not read-only data"
    section=$("$tools-objdump" -t "$firmware/fonts" | awk -v s="$symbol" '$NF == s { print $(NF - 2) }')
    [ "$section" = .rodata ] || fail "$symbol is in $section, not .rodata"
  done
done
echo "firmware: the fonts' arrays and tables are in .rodata"

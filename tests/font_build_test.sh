#!/bin/sh
# SPDX-License-Identifier: MIT
# Fonts in the builds: vornix_add_font() (tests/font_build), the make
# fragment's vornix_font and a Meson custom target write the bitmap.inc and
# font.h that vornix-font writes for the same font and options, compile a
# program that sets text with them, convert again when the size or the
# range changes and not otherwise, and stop on an option vornix-font
# refuses, with its message; and in a 32-bit cross build with vornix as a
# subproject, where vornix-font is built for this machine.
#   font_build_test.sh <cmake> <vornix> <make> <meson or ""> <source dir>
cmake=$1
vornix=$2
make=$3
meson=$4
source=$5
. "$(dirname "$0")/lib.sh"
font_program=$(dirname "$vornix")/vornix-font
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

# reference <size> <format> <range>: the directory of vornix-font's own files.
reference() {
  dir=$tmp/reference-$1-$2-$3
  if [ ! -d "$dir" ]; then
    mkdir "$dir"
    "$font_program" "$font" --size "$1" --format "$2" --range "$3" "$dir" ||
      fail "vornix-font $1 $2 $3 failed"
  fi
  echo "$dir"
}
same_as() {  # <label> <directory> <size> <format> <range>
  ref=$(reference "$3" "$4" "$5")
  for file in bitmap.inc font.h; do
    cmp "$ref/$file" "$2/$file" || fail "$1: $file differs from vornix-font's at $3 px, $4, $5"
  done
}

echo "-- CMake"
build=$tmp/cmake
configure() {  # size format range extra
  quiet "$cmake" -S "$source/tests/font_build" -B "$build" -G Ninja -DVORNIX_SOURCE="$source" \
    -DVORNIX_EXECUTABLE="$vornix" -DFONT="$font" -DSIZE="$1" -DFORMAT="$2" -DRANGE="$3" \
    -DEXTRA="$4"
}
configure 14 gray4 "0x20,0x41-0x5A" ""
grep -q "font header: $build/vornix_fonts/text/font.h" "$tmp/log" || fail_log "OUT_VAR is not font.h"
quiet "$cmake" --build "$build"
same_as "CMake" "$build/vornix_fonts/text" 14 gray4 "0x20,0x41-0x5A"
"$build/text" > "$tmp/text.out" || fail "the program that sets text failed"
grep -q "^A at 0: " "$tmp/text.out" || fail "the program set: $(cat "$tmp/text.out")"
quiet "$cmake" --build "$build"
grep -q "Converting the font" "$tmp/log" && fail_log "an unchanged font was converted again"
configure 18 gray4 "0x20,0x41-0x5A" ""
quiet "$cmake" --build "$build"
same_as "CMake, a new size" "$build/vornix_fonts/text" 18 gray4 "0x20,0x41-0x5A"
configure 18 mono "0x20-0x7E" ""
quiet "$cmake" --build "$build"
same_as "CMake, a new range and layout" "$build/vornix_fonts/text" 18 mono "0x20-0x7E"
configure 18 mono "0x20-0x7E" "GFX;Sans18"
quiet "$cmake" --build "$build"
[ -s "$build/vornix_fonts/text/Sans18.h" ] || fail "CMake: GFX wrote no Sans18.h"
configure 18 rgb565 "0x20-0x7E" ""
"$cmake" --build "$build" > "$tmp/log" 2>&1 && fail "CMake: the build took FORMAT rgb565"
grep -q "vornix-font: unknown layout rgb565" "$tmp/log" || fail_log "CMake: no message for rgb565"

cc32=$(command -v i686-linux-gnu-gcc || true)
if [ -n "$cc32" ]; then
  echo "-- CMake, a 32-bit cross build with vornix as a subproject"
  cat > "$tmp/i686.cmake" <<TOOLCHAIN
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER "$cc32")
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
TOOLCHAIN
  cross=$tmp/cross
  quiet "$cmake" -S "$source/tests/font_build" -B "$cross" -G Ninja -DVORNIX_SOURCE="$source" \
    -DSUBPROJECT=ON -DCMAKE_TOOLCHAIN_FILE="$tmp/i686.cmake" -DFONT="$font" -DSIZE=15 \
    -DFORMAT=gray2 -DRANGE="0x20,0x41-0x5A" -DEXTRA=
  quiet "$cmake" --build "$cross"
  same_as "CMake, cross" "$cross/vornix_fonts/text" 15 gray2 "0x20,0x41-0x5A"
  [ "$(od -An -tx1 -j18 -N2 "$cross/text" | tr -d ' ')" = 0300 ] ||
    fail "the cross build's program is not for i686"
  "$cross/text" > /dev/null || fail "the cross build's program failed"
fi

echo "-- make"
mkdir "$tmp/make"
cp "$source/tests/font_build/text.c" "$tmp/make/"
cat > "$tmp/make/Makefile" <<MAKE
include $source/make/vornix.mk
sans_FONT = $font
sans_SIZE ?= 14
sans_FORMAT = gray4
sans_RANGE = 0x20 0x41-0x5A
\$(call vornix_font,sans)

text: text.c \$(sans_OUTPUTS)
	\$(CC) \$(sans_CFLAGS) -o \$@ text.c
MAKE
(cd "$tmp/make" && "$make" VORNIX="$vornix" > "$tmp/log" 2>&1) || fail_log "make failed"
same_as "make" "$tmp/make/vornix_fonts/sans" 14 gray4 "0x20,0x41-0x5A"
"$tmp/make/text" > /dev/null || fail "make: the program that sets text failed"
(cd "$tmp/make" && "$make" VORNIX="$vornix" > "$tmp/log" 2>&1) || fail_log "make failed"
grep -q "vornix-font" "$tmp/log" && fail_log "make converted an unchanged font again"
(cd "$tmp/make" && "$make" VORNIX="$vornix" sans_SIZE=20 > "$tmp/log" 2>&1) ||
  fail_log "make failed"
same_as "make, a new size" "$tmp/make/vornix_fonts/sans" 20 gray4 "0x20,0x41-0x5A"

[ -n "$meson" ] || exit 0
echo "-- Meson"
project=$tmp/meson
mkdir "$project"
cp "$source/tests/font_build/text.c" "$project/"
meson_file() {  # size
  cat > "$project/meson.build" <<MESON
project('fonts', 'c')
vornix_font = find_program('vornix-font', native: true)
font = custom_target('font',
  input: files('$font'),
  output: ['bitmap.inc', 'font.h'],
  command: [vornix_font, '@INPUT@', '--size', '$1', '--format', 'alpha4',
            '--range', '0x20,0x41-0x5A', '@OUTDIR@'])
executable('text', 'text.c', font)
MESON
}
meson_file 14
PATH="$(dirname "$vornix"):$PATH" quiet "$meson" setup "$tmp/meson-build" "$project"
PATH="$(dirname "$vornix"):$PATH" quiet "$meson" compile -C "$tmp/meson-build"
same_as "Meson" "$tmp/meson-build" 14 alpha4 "0x20,0x41-0x5A"
meson_file 16
PATH="$(dirname "$vornix"):$PATH" quiet "$meson" compile -C "$tmp/meson-build"
same_as "Meson, a new size" "$tmp/meson-build" 16 alpha4 "0x20,0x41-0x5A"
"$tmp/meson-build/text" > /dev/null || fail "Meson: the program that sets text failed"

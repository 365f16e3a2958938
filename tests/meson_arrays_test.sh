#!/bin/sh
# SPDX-License-Identifier: MIT
# The Meson recipe of tests/meson_arrays, with this checkout as the Meson
# subproject and -Wall -Wextra -Wpedantic -Werror: the build compiles the
# arrays in pieces and show_bitmaps.c includes only bitmap_arrays.h. The
# program prints what the plain recipe's does, the pieces are in the form
# the subproject finds fastest, touching a bitmap compiles nothing,
# changing one compiles its piece alone, and a second build does nothing.
#   meson_arrays_test.sh <meson> <vornix> <source dir>
. "$(dirname "$0")/lib.sh"
meson=$1
vornix=$2
source=$3

project="$tmp/project dir"
meson_project "$source/tests/meson_arrays" "$project"
cp -R "$source/examples" "$project/"
out="$tmp/build dir"
"$meson" setup --fatal-meson-warnings "$out" "$project" > "$tmp/log" 2>&1 ||
  { cat "$tmp/log"; fail "meson setup failed"; }
build() { ninja -C "$out" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "the build failed"; }; }
compiled() { sed -n 's|.*Compiling C object icons/show_bitmaps.p/\([^ ]*\)$|\1|p' "$tmp/log" | sort | tr '\n' ' '; }
build
"$out/icons/show_bitmaps" | cmp - "$source/tests/data/show_bitmaps.txt"
examples="$project/examples"
# The subproject found .incbin for gcc or clang.
grep -q '\.incbin' "$out/icons/piece0.c" || fail "the pieces are not in the incbin form"

build
grep -q "no work to do" "$tmp/log" || { cat "$tmp/log"; fail "a second build had work"; }
touch "$examples/smiley.bin"
build
[ -z "$(compiled)" ] || { cat "$tmp/log"; fail "touching a bitmap compiled $(compiled)"; }
printf '\377' | dd of="$examples/arrow.bin" bs=1 seek=17 conv=notrunc 2> /dev/null
build
[ "$(compiled)" = "meson-generated_.._piece1.c.o " ] ||
  { cat "$tmp/log"; fail "changing arrow.bin compiled $(compiled)"; }
echo "meson arrays: every case passed"

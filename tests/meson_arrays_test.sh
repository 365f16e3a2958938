#!/bin/sh
# SPDX-License-Identifier: MIT
# The Meson recipe of tests/meson_arrays, with this checkout as the Meson
# subproject and -Wall -Wextra -Wpedantic -Werror: the build compiles the
# arrays in pieces and show_bitmaps.c includes only bitmap_arrays.h. The
# program prints what the plain recipe's does, the pieces are in the form
# the subproject finds fastest, touching a bitmap compiles nothing,
# changing one compiles its piece alone, and a second build does nothing.
# A list grown past the pieces' room, with no count to edit, has every
# bitmap's bytes in the program.
#   meson_arrays_test.sh <meson> <vornix> <source dir>
. "$(dirname "$0")/lib.sh"
meson=$1
vornix=$2
source=$3

project="$tmp/project dir"
meson_project "$source/tests/meson_arrays" "$project"
cp -R "$source/examples" "$project/"
cp "$source/tests/data/dump_arrays.c" "$project/"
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
[ "$(compiled)" = "meson-generated_.._piece0.c.o " ] ||
  { cat "$tmp/log"; fail "changing arrow.bin compiled $(compiled)"; }

# 140 bitmaps of 32 KiB outgrow the 16 pieces of 256 KiB: only the list
# changes, and the step shares the data among the pieces evenly.
grown_set "$project/grown" 140
grown=$(cd "$project" && printf "'../%s', " grown/*.bin)
sed -i "s|input: files(.*|input: files(${grown%, }),|" "$project/icons/meson.build"
build
"$out/icons/dump_arrays" | cmp - "$project/grown.expected" ||
  fail "the grown list's arrays are not its bitmaps' bytes"
for piece in 0 15; do
  grep -q '\.incbin' "$out/icons/piece$piece.c" || fail "piece$piece holds no bitmap of the grown list"
done
echo "meson arrays: every case passed"

#!/bin/sh
# SPDX-License-Identifier: MIT
# examples/make/Makefile.arrays with GNU make: the build compiles the arrays
# in pieces and show_bitmaps.c includes only bitmap_arrays.h:
#   - the program prints what the plain recipe's does; each piece is what
#     vornix writes for its part of the list; no bitmap.inc is made;
#   - a second run runs nothing; touching a bitmap compiles nothing;
#     changing one compiles its piece alone; editing the source compiles
#     no piece; smaller pieces are more pieces;
#   - a bad PIECE_SIZE is refused; a bitmap with too much data fails the
#     run, naming it;
#   - every image option of the plain recipe reaches the pieces, and ALIGN
#     and SECTION place them;
#   - the commands of the Makefile's header, verbatim.
#   make_arrays_test.sh <make> <vornix> <source dir>
make=$1
vornix=$2
source=$3
. "$(dirname "$0")/lib.sh"

mkdir "$tmp/source" "$tmp/build dir"
cp -R "$source/examples" "$source/make" "$tmp/source/"
examples="$tmp/source/examples"
makefile="$examples/make/Makefile.arrays"
cd "$tmp/build dir"
run() { "$make" -f "$makefile" VORNIX="$vornix" "$@" > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "make $* failed"; }; }
# compiled: the units compiled, one a line.
compiled() { sed -n "s/.* -c -o '*\([^ ']*\)'* .*/\1/p" "$tmp/log" | sort | tr '\n' ' '; }

run -j4
./show_bitmaps > "$tmp/all.txt"
cmp "$tmp/all.txt" "$source/tests/data/show_bitmaps.txt"
[ ! -e bitmap.inc ] || fail "a bitmap.inc was made"
(mkdir "$tmp/plain" && cd "$tmp/plain" &&
 "$vornix" "$examples/checker.bin" "$examples/smiley.bin" > /dev/null) && cmp "$tmp/plain/bitmap.inc" piece0.inc
(cd "$tmp/plain" && "$vornix" "$examples/arrow.bin" > /dev/null) && cmp "$tmp/plain/bitmap.inc" piece1.inc
[ ! -e piece2.c ] || fail "three bitmaps in pieces of two gave a third piece"

run
[ -z "$(compiled)" ] && ! grep -q vornix-bitmaps "$tmp/log" || { cat "$tmp/log"; fail "a second run ran a command"; }
touch "$examples/checker.bin"
run
[ -z "$(compiled)" ] || { cat "$tmp/log"; fail "touching a bitmap compiled"; }
printf '\377' | dd of="$examples/arrow.bin" bs=1 seek=17 conv=notrunc 2> /dev/null
run
[ "$(compiled)" = "piece1.o " ] || { cat "$tmp/log"; fail "changing arrow.bin compiled $(compiled)"; }
cp "$source/examples/arrow.bin" "$examples/arrow.bin"
run
./show_bitmaps | cmp - "$source/tests/data/show_bitmaps.txt"
touch "$examples/show_bitmaps.c"
run
[ "$(compiled)" = "show_bitmaps.o " ] || { cat "$tmp/log"; fail "editing the source compiled $(compiled)"; }
run PIECE_SIZE=1
[ "$(compiled)" = "piece0.o piece1.o piece2.o " ] || { cat "$tmp/log"; fail "a new cut compiled $(compiled)"; }
[ -f piece2.c ] && [ -f piece2.o ] || fail "PIECE_SIZE=1 did not give three pieces"
./show_bitmaps | cmp - "$source/tests/data/show_bitmaps.txt"
# ARRAY_FORM reaches the step; each form gives the same bitmaps.
for form in string incbin; do
  run ARRAY_FORM=$form
  grep -q "include \"piece0.inc\"" piece0.c && fail "ARRAY_FORM=$form gave the array text"
  ./show_bitmaps | cmp - "$source/tests/data/show_bitmaps.txt" || fail "ARRAY_FORM=$form"
done

if "$make" -f "$makefile" VORNIX="$vornix" PIECE_SIZE=0 > "$tmp/log" 2>&1; then fail "PIECE_SIZE=0 was taken"; fi
grep -qF "PIECE_SIZE of show is '0'; give the number of bitmaps in a piece, 1 or more" "$tmp/log" ||
  { cat "$tmp/log"; fail "PIECE_SIZE=0 was not refused"; }
if "$make" -f "$makefile" VORNIX="$vornix" PIECE_SIZE=2 show_GROUPS=font show_font_BITMAPS=font.png \
    show_font_TILE=8x8 > "$tmp/log" 2>&1; then
  fail "PIECE_SIZE was taken with TILE"
fi
grep -qF "PIECE_SIZE of show counts the bitmaps when make reads the Makefile, and TILE, STRIPS or FRAMES" "$tmp/log" ||
  { cat "$tmp/log"; fail "PIECE_SIZE with TILE was not refused"; }
head -c 32785 /dev/zero > "$examples/smiley.bin"
if "$make" -f "$makefile" VORNIX="$vornix" > "$tmp/log" 2>&1; then fail "a bitmap with too much data built"; fi
grep -qF "vornix-bitmaps: $examples/smiley.bin: has more than 32768 data bytes" "$tmp/log" ||
  { cat "$tmp/log"; fail "the bitmap with too much data was not named"; }
cp "$source/examples/smiley.bin" "$examples/smiley.bin"

# A list grown past the pieces' room (520 bitmaps of 32 KiB, more than 64
# pieces of 256 KiB take) with no count to edit: the step shares the data
# among the 64 pieces evenly, and the program has every bitmap's bytes.
grown_set "$tmp/grown" 520
run PIECE_SIZE= ARRAY_FORM=incbin BITMAPS="$(echo "$tmp"/grown/*.bin)" show_bitmaps
[ -f piece63.o ] && [ ! -e piece64.c ] || fail "the grown list did not give 64 pieces"
grep -q '\.incbin' piece63.c || fail "the last piece holds no bitmap of the grown list"
cc -I. -o dump_arrays "$source/tests/data/dump_arrays.c" piece*.o
./dump_arrays | cmp - "$tmp/grown.expected" || fail "the grown list's arrays are not its bitmaps' bytes"
rm -rf "$tmp/grown"
run

# Every image option of the plain recipe reaches the pieces: each piece
# holds what vornix-image with those options, then vornix, give.
vornix_image=$(dirname "$vornix")/vornix-image
heart="$examples/images/heart.png"
while IFS='|' read -r settings options; do
  # shellcheck disable=SC2086
  run BITMAPS="$heart $examples/arrow.bin" PIECE_SIZE=1 $settings
  rm -rf "$tmp/expected" && mkdir "$tmp/expected"
  # shellcheck disable=SC2086
  (cd "$tmp/expected" && "$vornix_image" $options "$heart" heart.bin && "$vornix" heart.bin > /dev/null)
  cmp "$tmp/expected/bitmap.inc" piece0.inc || fail "make $settings: piece0.inc is not the image's bitmap.inc"
done <<'TABLE'
FORMAT=rgb565|--format rgb565
FORMAT=gray8 BACKGROUND=204060|--format gray8 --background 204060
THRESHOLD=40|--threshold 40
THRESHOLD=40 INVERT=yes|--threshold 40 --invert
FORMAT=mono-pages BACKGROUND=000000 INVERT=1|--format mono-pages --background 000000 --invert
FORMAT=index4 QUANTIZE=median-cut DITHER=bayer4|--format index4 --quantize median-cut --dither bayer4
FORMAT=rgb565 COMPRESS=lz4 COMPRESS_ALWAYS=1|--format rgb565 --compress lz4 --compress-always
TABLE
# ALIGN and SECTION reach the pieces: the compiled piece's array is in
# the section, aligned so.
run BITMAPS="$heart" PIECE_SIZE=1 ALIGN=16 SECTION=.assets
[ "$(objdump -h piece0.o | awk '$2 == ".assets" { print $NF }')" = "2**4" ] ||
  { objdump -h piece0.o; fail "ALIGN=16 SECTION=.assets did not place the array"; }
# The command that gave an 18-byte mono array: the 180 bytes of rgb565.
run BITMAPS="$heart" FORMAT=rgb565
grep -q '^#define bitmap00Size   180$' piece0.inc || { cat piece0.inc; fail "FORMAT=rgb565 did not give 180 bytes"; }

# The header's commands, with the path to vornix put in.
mkdir "$tmp/tree" && cp -R "$source/examples" "$source/make" "$tmp/tree/" && mkdir "$tmp/tree/build"
ln -s "$(dirname "$vornix")" "$tmp/tree/build/release"
sed -n 's/^#   //p' "$source/examples/make/Makefile.arrays" > "$tmp/header.sh"
[ "$(wc -l < "$tmp/header.sh")" = 2 ] || { cat "$tmp/header.sh"; fail "the header's commands changed"; }
(cd "$tmp/tree" && sh -e "$tmp/header.sh") > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "the header's commands failed"; }
"$tmp/tree/build/make-arrays/show_bitmaps" | cmp - "$source/tests/data/show_bitmaps.txt"
echo "make arrays: every case passed"

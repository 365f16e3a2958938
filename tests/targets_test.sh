#!/bin/sh
# SPDX-License-Identifier: MIT
# The headers vornix-bitmaps writes for display libraries (--target),
# compiled as C99 and C++ with warnings as errors and run:
#   - LVGL 9 descriptors against tests/lvgl9/lvgl.h, a declaration of
#     LVGL 9's image header from its documentation with its layout checked:
#     each field as the image gives it, the compressed flag and container
#     of a compressed one, whose data lv_image_compressed_t reads and the
#     shipped decoder turns into the raw bitmap's bytes; another major
#     version of LVGL stops the compiler with the header's #error;
#   - RGB565 words, native and swapped, against the bitmap's bytes;
#   - the table of vornix's own, of images and a bitmap file, named by the
#     set; the descriptors in COMPILE mode against bitmap_arrays.h;
#   - what each target refuses, writing nothing; without --format the
#     target chooses rgb565.
#   targets_test.sh <vornix-bitmaps> <C compiler> <C++ compiler> <source dir>
step=$1
cc=$2
cxx=$3
source=$4
. "$(dirname "$0")/lib.sh"
cd "$tmp"
cp "$source/examples/images/heart.png" "$source/examples/smiley.bin" .
includes="-I$source/tests/lvgl9 -I$source/include"
flags="-Wall -Wextra -Wpedantic -Werror"

cat > check.c <<'END'
#include <stdio.h>

#include "vornix_lz4.h"
#define BYTE static const unsigned char __attribute__((aligned(4)))
#include "bitmap.inc"
#include "bitmap_names.h"
#include "bitmap_lvgl.h"
#include "bitmap_table.h"
#ifdef WORDS
#include "bitmap_words.h"
#endif

int main(void) {
  const lv_image_dsc_t *dsc = &heart_dsc;
  const struct vornix_bitmap *entry = &TABLE[0];
  unsigned i;
  printf("dsc: magic %#x cf %#x flags %u w %u h %u stride %u size %u data %s\n",
         (unsigned)dsc->header.magic, (unsigned)dsc->header.cf,
         (unsigned)dsc->header.flags, (unsigned)dsc->header.w,
         (unsigned)dsc->header.h, (unsigned)dsc->header.stride,
         (unsigned)dsc->data_size,
         dsc->data == heart_bitmap ? "heart_bitmap" : "elsewhere");
  printf("table: %s %s %u %u %u %lu %s %u %lu\n", entry->name, entry->layout,
         entry->width, entry->height, entry->stride, entry->size,
         entry->data == heart_bitmap ? "heart_bitmap" : "elsewhere",
         entry->compression, entry->raw_size);
#ifdef heart_raw_size
  if (dsc->header.flags & LV_IMAGE_FLAGS_COMPRESSED) {
    const lv_image_compressed_t *packed =
        (const lv_image_compressed_t *)(const void *)dsc->data;
    static unsigned char raw[heart_raw_size];
    printf("compressed: method %u stream %u raw %u\n", (unsigned)packed->method,
           (unsigned)packed->compressed_size,
           (unsigned)packed->decompressed_size);
    if (vornix_lz4_unpack(dsc->data, dsc->data_size, raw, sizeof raw) !=
        sizeof raw)
      return 1;
    for (i = 0; i < sizeof raw; ++i) printf("%02x", raw[i]);
  }
#else
  for (i = 0; i < dsc->data_size; ++i) printf("%02x", dsc->data[i]);
#endif
  printf("\n");
#ifdef WORDS
  for (i = 0; i < heart_word_count; ++i) {
    unsigned low = heart_bitmap[2 * i], high = heart_bitmap[2 * i + 1];
    if (heart_words[i] != (WORDS ? (low << 8 | high) : (high << 8 | low)))
      return 2;
  }
  printf("words: %u as the bytes say\n", (unsigned)heart_word_count);
#endif
  return 0;
}
END

# build <dir> <program> [flags...]: check.c against the headers in <dir>,
# as C99 and as C++; the two programs print the same.
build() {
  dir=$1
  program=$2
  shift 2
  # shellcheck disable=SC2086
  quiet "$cc" -std=c99 $flags $includes -I"$dir" "$@" check.c -o "$program"
  # shellcheck disable=SC2086
  quiet "$cxx" -std=c++20 $flags $includes -I"$dir" "$@" -x c++ check.c -o "$program-cxx"
  "./$program" > "$program.txt" || fail "$program failed"
  "./$program-cxx" | cmp - "$program.txt" || fail "$program: C++ prints otherwise"
}

mkdir raw lz4 swapped
quiet "$step" -o raw --target lvgl --target table --target words heart.png
build raw plain -DTABLE=vornix_bitmap_table -DWORDS=0
hex=$(tail -n +3 plain.txt | head -n 1)
cat > expected.txt <<END
dsc: magic 0x19 cf 0x12 flags 0 w 10 h 9 stride 20 size 180 data heart_bitmap
table: heart rgb565 10 9 20 180 heart_bitmap 0 180
$hex
words: 90 as the bytes say
END
cmp expected.txt plain.txt || { cat plain.txt; fail "the raw descriptors"; }
[ ${#hex} -eq 360 ] || fail "the raw data are not 180 bytes"
quiet "$step" -o swapped --target lvgl --target table --target words-swapped heart.png
build swapped swapped_words -DTABLE=vornix_bitmap_table -DWORDS=1
cmp expected.txt swapped_words.txt || { cat swapped_words.txt; fail "the swapped words"; }

quiet "$step" -o lz4 --target lvgl --target table --compress lz4 --compress-always heart.png
build lz4 packed -DTABLE=vornix_bitmap_table
size=$(sed -n 's/^#define bitmap00Size *//p' lz4/bitmap.inc)
cat > expected.txt <<END
dsc: magic 0x19 cf 0x12 flags 8 w 10 h 9 stride 20 size $size data heart_bitmap
table: heart rgb565 10 9 20 $size heart_bitmap 2 180
compressed: method 2 stream $((size - 12)) raw 180
$hex
END
cmp expected.txt packed.txt || { cat packed.txt; fail "the compressed descriptors"; }

# Another major version of LVGL.
if "$cc" -std=c99 $includes -Iraw -DLVGL_TEST_MAJOR=8 -DTABLE=vornix_bitmap_table \
     -c check.c -o old.o > log 2>&1; then
  fail "bitmap_lvgl.h compiled against LVGL 8"
fi
grep -qF "bitmap_lvgl.h holds LVGL 9 image descriptors: build against LVGL 9, or make the bitmaps without --target lvgl" log ||
  { cat log; fail "no #error for LVGL 8"; }

# The table of a set, with a bitmap file, and the descriptors of COMPILE.
mkdir set arrays
quiet "$step" -o set --set icons --target table heart.png smiley.bin
grep -qxF '    {"smiley", "", 16, 16, 0, 32, smiley_bitmap, 0, 32},' set/bitmap_table.h ||
  { cat set/bitmap_table.h; fail "the table's bitmap file"; }
grep -q "^static const struct vornix_bitmap icons_bitmap_table\[2\] = {$" set/bitmap_table.h ||
  fail "the table is not named by its set"
quiet "$step" -o arrays --piece-size 1 --target lvgl heart.png
cat > compiled.c <<'END'
#include <stdio.h>

#include "bitmap_arrays.h"
#include "bitmap_lvgl.h"

int main(void) {
  printf("%u %u %u %u\n", (unsigned)heart_dsc.header.w,
         (unsigned)heart_dsc.header.h, (unsigned)heart_dsc.data_size,
         heart_dsc.data == heart_data);
  return 0;
}
END
# shellcheck disable=SC2086
quiet "$cc" -std=c99 $flags $includes -Iarrays compiled.c arrays/piece0.c -o compiled
[ "$(./compiled)" = "10 9 180 1" ] || fail "the descriptor of a compiled array: $(./compiled)"

# What each target refuses, writing nothing.
while IFS='|' read -r arguments message; do
  rm -rf out && mkdir out
  # shellcheck disable=SC2086
  if "$step" -o out $arguments > log 2>&1; then fail "took $arguments"; fi
  grep -qxF "vornix-bitmaps: $message" log || { cat log; fail "$arguments: no '$message'"; }
  [ -z "$(ls out)" ] || fail "$arguments: wrote $(ls out)"
done <<'CASES'
--target words --format mono heart.png|heart.png: --target words takes rgb565, not mono; give --format rgb565
--target words-swapped --compress rle --compress-always heart.png|heart.png: --target words-swapped holds the pixels themselves; give no --compress with it
--target lvgl smiley.bin|smiley.bin: a bitmap file, whose layout the step does not know; --target lvgl takes images
--target lvgl --format mono-pages heart.png|heart.png: LVGL 9 draws no mono-pages; give --format rgb565, rgb565a8, bgr888, bgra8888, xrgb8888, gray8, alpha8, index1, index2, index4 or index8
--target lvgl --format index4 --quantize median-cut --palette-format rgb565 heart.png|heart.png: LVGL's palettes are bgra8888; give --palette-format bgra8888 with --target lvgl
--target lvgl --format index4 --quantize median-cut --compress rle --compress-always heart.png|heart.png: an index layout's palette stands before the container, where LVGL does not look for it; give no --compress with --target lvgl and index4
--target words --target words-swapped heart.png|--target words-swapped: given before, or with the other word target
--target gfx heart.png|--target gfx: give lvgl, words, words-swapped or table
CASES
echo "every target's header as expected"

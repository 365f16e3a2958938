// SPDX-License-Identifier: MIT
/* Prints each bitmap of bitmap.inc under its name: its width, height and
   size, then its pixels, one bit per pixel, most significant bit first, rows
   padded to whole bytes. The table of bitmaps comes from bitmap_names.h,
   whatever their number and order. */
#include <stdio.h>

#ifdef SHOW_COMPILED_ARRAYS
/* The build compiled the arrays (COMPILE); the header declares them. */
#include "bitmap_arrays.h"
#else
/* Read-only arrays of this unit's own. */
#define BYTE static const unsigned char
#include "bitmap.inc"
#include "bitmap_names.h"
#endif

struct bitmap {
  const char* name;
  long width, height, size;
  const unsigned char* data;
};

#define BITMAP_ENTRY(name, data, width, height, size) \
  {#name, width, height, size, data},
static const struct bitmap bitmaps[VORNIX_BITMAP_COUNT] = {
    VORNIX_BITMAPS(BITMAP_ENTRY)};

static void draw(const struct bitmap* b) {
  long stride = (b->width + 7) / 8;
  long x, y;
  for (y = 0; y < b->height; ++y) {
    for (x = 0; x < b->width; ++x) {
      long at = y * stride + x / 8;
      int set = at < b->size && (b->data[at] >> (7 - x % 8)) & 1;
      putchar(set ? '#' : '.');
    }
    putchar('\n');
  }
}

int main(void) {
  int i;
  for (i = 0; i < VORNIX_BITMAP_COUNT; ++i) {
    printf("%s: %ld x %ld, %ld bytes\n", bitmaps[i].name, bitmaps[i].width,
           bitmaps[i].height, bitmaps[i].size);
    draw(&bitmaps[i]);
  }
  return 0;
}

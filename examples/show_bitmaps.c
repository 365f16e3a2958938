// SPDX-License-Identifier: MIT
/* Prints each bitmap of bitmap.inc: its width, height and size, then its
   pixels, one bit per pixel, most significant bit first, rows padded to
   whole bytes. Works for bitmap.inc files of one to four bitmaps. */
#include <stdio.h>

typedef unsigned char BYTE;
#include "bitmap.inc"

struct bitmap {
  long width, height, size;
  const BYTE* data;
};

static const struct bitmap bitmaps[] = {
    {bitmap00Width, bitmap00Height, bitmap00Size, bitmap00},
#ifdef bitmap01Width
    {bitmap01Width, bitmap01Height, bitmap01Size, bitmap01},
#endif
#ifdef bitmap02Width
    {bitmap02Width, bitmap02Height, bitmap02Size, bitmap02},
#endif
#ifdef bitmap03Width
    {bitmap03Width, bitmap03Height, bitmap03Size, bitmap03},
#endif
};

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
  size_t i;
  for (i = 0; i < sizeof bitmaps / sizeof bitmaps[0]; ++i) {
    printf("bitmap %zu: %ld x %ld, %ld bytes\n", i, bitmaps[i].width,
           bitmaps[i].height, bitmaps[i].size);
    draw(&bitmaps[i]);
  }
  return 0;
}

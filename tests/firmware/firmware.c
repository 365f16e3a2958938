/* SPDX-License-Identifier: MIT */
/* A Cortex-M firmware that keeps its bitmaps in flash: BYTE is const, so
 * every array of bitmap.inc lands in read-only data. */
typedef const unsigned char BYTE;
#include "bitmap.inc"
#include "bitmap_names.h"

struct image {
  const unsigned char* data;
  unsigned short width;
  unsigned short height;
  unsigned short size;
};

#define IMAGE(name, data, width, height, size) {data, width, height, size},
const struct image images[VORNIX_BITMAP_COUNT] = {VORNIX_BITMAPS(IMAGE)};

volatile unsigned sum;

int main(void) {
  unsigned i;
  unsigned j;
  for (i = 0; i < VORNIX_BITMAP_COUNT; ++i) {
    for (j = 0; j < images[i].size; ++j) sum += images[i].data[j];
  }
  return 0;
}

/* SPDX-License-Identifier: MIT */
/* Prints every bitmap COMPILE put into the program: its name, width,
   height and data bytes in hexadecimal, one bitmap a line. */
#include <stdio.h>

#include "bitmap_arrays.h"

static void dump(const char* name, const unsigned char* data, int width,
                 int height, int size) {
  int i;
  printf("%s %d %d", name, width, height);
  for (i = 0; i < size; ++i) printf(" %02x", data[i]);
  printf("\n");
}

#define DUMP(name, data, width, height, size) \
  dump(#name, data, width, height, size);

int main(void) {
  VORNIX_BITMAPS(DUMP)
  return 0;
}

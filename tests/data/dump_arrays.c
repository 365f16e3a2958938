/* SPDX-License-Identifier: MIT */
/* Writes the data of every compiled array of bitmap_arrays.h, in the
   list's order, to standard output, for a test to compare with the files. */
#include <stdio.h>

#include "bitmap_arrays.h"

#define DUMP(name, data, width, height, size) \
  if (fwrite(data, 1, size, stdout) != (size_t)(size)) return 1;

int main(void) {
  VORNIX_BITMAPS(DUMP)
  return fflush(stdout) != 0;
}

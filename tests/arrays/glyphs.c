/* SPDX-License-Identifier: MIT */
#include "bitmap_arrays.h"
#include "print_table.h"

/* Prints the bitmap count, then one line for each bitmap. */
void glyphs_print(void) {
  printf("glyphs %d\n", VORNIX_BITMAP_COUNT);
  VORNIX_BITMAPS(PRINT_BITMAP)
}

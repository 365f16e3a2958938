/* SPDX-License-Identifier: MIT */
#include "bitmap_arrays.h"
#include "print_table.h"

/* Prints the count under its own label, then every bitmap's line. */
void sprites_print(void) {
  printf("sprites %d\n", VORNIX_BITMAP_COUNT);
  VORNIX_BITMAPS(PRINT_BITMAP)
}

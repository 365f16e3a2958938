/* SPDX-License-Identifier: MIT */
#include "bitmap_arrays.h"
#include "print_table.h"

/* The declarations give the arrays their sizes. */
typedef char first_has_its_size[sizeof first_bitmap == first_size ? 1 : -1];

int main(void) {
  first_has_its_size check;
  (void)check;
  sprites_print();
  glyphs_print();
  printf("app %d\n", VORNIX_BITMAP_COUNT);
  VORNIX_BITMAPS(PRINT_BITMAP)
  printf("tile %02x\n", first_tile()[0]);
  return 0;
}

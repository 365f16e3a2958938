/* SPDX-License-Identifier: MIT */
/* Prints a target's bitmaps from its bitmap_arrays.h, one line each: the
   name, width, height, size and the data bytes in hexadecimal. */
#ifndef PRINT_TABLE_H_
#define PRINT_TABLE_H_

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif
void sprites_print(void);
void glyphs_print(void);
const unsigned char* first_tile(void);
#ifdef __cplusplus
}
#endif

#define PRINT_BITMAP(name, data, width, height, size) \
  print_bitmap(#name, data, width, height, size);

static void print_bitmap(const char* name, const unsigned char* data,
                         long width, long height, long size) {
  long i;
  printf("%s %ld %ld %ld", name, width, height, size);
  for (i = 0; i < size; ++i) printf(" %02x", data[i]);
  printf("\n");
}

#endif

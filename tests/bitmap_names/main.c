/* SPDX-License-Identifier: MIT */
/* Prints three bitmaps by name, then the names in index order, then every
   bitmap from the C and the C++ table, each line as
   <name> <width> <height> <size>: <data bytes in hex>. */
#include <stdio.h>

#define BYTE static const unsigned char
#include "bitmap.inc"
#include "bitmap_names.h"

extern const char* const c89_names[VORNIX_BITMAP_COUNT];
void print_c_table(void);
void print_cxx_table(void);

static void print(const char* name, long width, long height, long size,
                  const unsigned char* data) {
  long i;
  printf("%s %ld %ld %ld:", name, width, height, size);
  for (i = 0; i < size; ++i) printf(" %02x", data[i]);
  printf("\n");
}

#define PRINT_BY_NAME(name) \
  print(#name, name##_width, name##_height, name##_size, name##_bitmap)
#define USE(name, data, width, height, size) (void)data;

int main(void) {
  int i;
  /* Every array of bitmap.inc is static here: use them all. */
  VORNIX_BITMAPS(USE)
  PRINT_BY_NAME(checker);
  PRINT_BY_NAME(smiley);
  PRINT_BY_NAME(arrow);
  printf("names:");
  for (i = 0; i < VORNIX_BITMAP_COUNT; ++i) printf(" %s", c89_names[i]);
  printf("\n");
  print_c_table();
  print_cxx_table();
  return 0;
}

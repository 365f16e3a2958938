/* SPDX-License-Identifier: MIT */
#include <stdio.h>

/* Turns the header's bitmap list into an array of structures and prints one line per entry, marked
   "c". BYTE has to be defined before bitmap.inc is included, as it makes the arrays there static
   to this source. */
#define BYTE static const unsigned char
#include "bitmap.inc"
#include "bitmap_names.h"

struct entry {
  const char* name;
  long width, height, size;
  const unsigned char* data;
};

#define ENTRY(name, data, width, height, size) \
  {#name, width, height, size, data},
static const struct entry table[] = {VORNIX_BITMAPS(ENTRY)};

void print_c_table(void);
void print_c_table(void) {
  size_t i;
  long j;
  for (i = 0; i < sizeof table / sizeof table[0]; ++i) {
    printf("c %s %ld %ld %ld:", table[i].name, table[i].width, table[i].height,
           table[i].size);
    for (j = 0; j < table[i].size; ++j) printf(" %02x", table[i].data[j]);
    printf("\n");
  }
}

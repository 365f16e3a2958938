// SPDX-License-Identifier: MIT
#include <cstdio>

// Builds the table as C++ and prints it in the layout of the C table, with "c++" in front.
#define BYTE static const unsigned char
#include "bitmap.inc"
#include "bitmap_names.h"

namespace {

struct Entry {
  const char* name;
  long width, height, size;
  const unsigned char* data;
};

#define ENTRY(name, data, width, height, size) \
  Entry{#name, width, height, size, data},
const Entry table[] = {VORNIX_BITMAPS(ENTRY)};
// Stops the build if the list and the count disagree.
static_assert(sizeof table / sizeof table[0] == VORNIX_BITMAP_COUNT);

}  // namespace

// C linkage lets main.c, which is C, call it.
extern "C" void print_cxx_table(void) {
  for (const Entry& entry : table) {
    std::printf("c++ %s %ld %ld %ld:", entry.name, entry.width, entry.height,
                entry.size);
    for (long j = 0; j < entry.size; ++j) std::printf(" %02x", entry.data[j]);
    std::printf("\n");
  }
}

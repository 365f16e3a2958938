/* SPDX-License-Identifier: MIT */
/* The names in index order, from the header alone. */
#include "bitmap_names.h"

#define NAME(name, data, width, height, size) #name,
const char* const c89_names[VORNIX_BITMAP_COUNT] = {VORNIX_BITMAPS(NAME)};

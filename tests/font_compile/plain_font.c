/* SPDX-License-Identifier: MIT */
/* One font through bitmap.inc and font.h, as glyph_dump.h prints it. */
#define BYTE static const unsigned char
#include "bitmap.inc"
#include "font.h"
#include "glyph_dump.h"

int main(void) {
  DUMP_FONT(vornix_font_, VORNIX_FONT_);
  return 0;
}

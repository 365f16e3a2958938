/* SPDX-License-Identifier: MIT */
/* Two compiled fonts in one program: each header alone, in one unit, and
   the glyph bitmaps and tables from the fonts' own compiled sources. */
#include "big_font.h"
#include "fonts_DejaVuSans_font.h"
#include "glyph_dump.h"

int main(void) {
  DUMP_FONT(fonts_DejaVuSans_, FONTS_DEJAVUSANS_);
  DUMP_FONT(big_, BIG_);
  return 0;
}

/* SPDX-License-Identifier: MIT */
/* Sets a line of text with font.h: the pen's way, kerning included, and
   the first byte of each glyph's rows. */
#include <stdio.h>
#define BYTE static const unsigned char
#include "bitmap.inc"
#include "font.h"

int main(void) {
  const char* text = "AVATAR WAVE";
  int pen = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    const VornixFontGlyph* g = vornix_font_find((uint32_t)(unsigned char)*c);
    const VornixFontGlyph* next =
        c[1] != '\0' ? vornix_font_find((uint32_t)(unsigned char)c[1]) : 0;
    if (g == 0) return 1;
    printf("%c at %d: %ux%u, first byte %u\n", *c, pen, (unsigned)g->width,
           (unsigned)g->height,
           g->width != 0 ? (unsigned)VORNIX_FONT_ROWS(g)[0] : 0u);
    pen += g->advance + (next != 0 ? vornix_font_kerning_of(g, next) : 0);
  }
  printf("%d pixels, lines %d apart\n", pen, VORNIX_FONT_LINE_HEIGHT);
  return 0;
}

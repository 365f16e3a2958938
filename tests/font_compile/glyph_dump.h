/* SPDX-License-Identifier: MIT */
/* Prints a font as its header gives it: the metrics, the pen's way through
   "AVA" with kerning, and every glyph's numbers and the bytes of its rows,
   one line a glyph. A program with a plain font.h and one with compiled
   fonts print the same lines for the same font. */
#ifndef GLYPH_DUMP_H
#define GLYPH_DUMP_H
#include <stdio.h>

static void dump_font(int bits, int line_height, int ascent, int descent,
                      const VornixFontGlyph* glyphs, unsigned count,
                      const unsigned char* const* bitmaps, int av_kerning,
                      unsigned a_first_byte) {
  unsigned i;
  printf("%d bits, line %d, ascent %d, descent %d, AV kerning %d, A %u\n", bits,
         line_height, ascent, descent, av_kerning, a_first_byte);
  for (i = 0; i < count; ++i) {
    const VornixFontGlyph* g = &glyphs[i];
    unsigned size =
        ((unsigned)g->width * (unsigned)bits + 7u) / 8u * (unsigned)g->height;
    const unsigned char* rows = bitmaps[g->bitmap] + g->offset;
    unsigned j;
    printf("U+%04lX %u,%u %ux%u %d,%d %d:", (unsigned long)g->code_point,
           (unsigned)g->bitmap, (unsigned)g->offset, (unsigned)g->width,
           (unsigned)g->height, (int)g->x, (int)g->y, (int)g->advance);
    for (j = 0; j < size; ++j) printf(" %02x", (unsigned)rows[j]);
    printf("\n");
  }
}

/* Dumps the font whose names start with `lower` and `upper`. */
#define DUMP_FONT(lower, upper)                                             \
  dump_font(upper##BITS, upper##LINE_HEIGHT, upper##ASCENT, upper##DESCENT, \
            lower##glyphs, upper##GLYPH_COUNT, lower##bitmaps,              \
            lower##kerning_of(lower##find(0x41), lower##find(0x56)),        \
            (unsigned)upper##ROWS(lower##find(0x41))[0])
#endif

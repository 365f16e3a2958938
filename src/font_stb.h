// SPDX-License-Identifier: MIT
// The outline renderer, stb_truetype, behind a call that takes a font whose
// tables and glyph data font_ttf.cc has checked: the library reads fonts
// without any bounds check of its own.
#ifndef VORNIX_FONT_STB_H_
#define VORNIX_FONT_STB_H_

#include <cstddef>

#include "font.h"

// The largest side and area of a glyph before it is cropped to its ink.
inline constexpr int kDrawSideLimit = 8192;
inline constexpr long kDrawAreaLimit = 1L << 24;

#include <vector>

// A simple glyph (one with contours of its own) placed in font units:
// x' = a x + c y + e, y' = b x + d y + f, with transform = a, b, c, d, e, f.
struct OutlinePart {
  int glyph;
  double transform[6];
};

// Draws each glyph of `glyphs` from its parts (`parts[i]` for glyphs[i]),
// simple glyphs of the TrueType font in `bytes` drawn together, at `scale`
// pixels a font unit: fills each glyph's width, height, x, y (its box,
// uncropped) and coverage. Each point is placed at the nearest font unit.
// False with a message for a box past the limits above.
bool draw_outlines(const unsigned char* bytes,
                   const std::vector<std::vector<OutlinePart>>& parts,
                   float scale, std::vector<FontGlyph>& glyphs, char* message,
                   std::size_t message_size);

// The scale of an em of `size` pixels for `units_per_em` font units, as
// the renderer computes it.
float outline_scale(int size, int units_per_em);

#endif  // VORNIX_FONT_STB_H_

// SPDX-License-Identifier: MIT
// The layouts read back from the bytes they produced, and the preview
// pictures made from them.
#ifndef VORNIX_LAYOUT_READ_H_
#define VORNIX_LAYOUT_READ_H_

#include <cstdint>
#include <string>

#include "image.h"

// Reads width x height pixels in `layout` from `data` (the pixel data as
// lay_out_pixels() makes it, palette first) into `rgba`, 4 bytes a pixel:
// what the display shows. Ink is opaque black and no ink transparent; an
// n-bit level k is k * 255 / (2^n - 1), rounded to the nearest.
void read_layout(Layout layout, const unsigned char* data, int width,
                 int height, unsigned char* rgba);

// A preview enlarges every pixel into a square of preview_scale() pixels a
// side: the largest whole number up to kPreviewScaleLimit that keeps the
// longer side within kPreviewSide, and 1 for larger bitmaps.
inline constexpr int kPreviewSide = 512;
inline constexpr int kPreviewScaleLimit = 8;
int preview_scale(int width, int height);

// Paper, and what shows through transparency, is this grey (R = G = B).
inline constexpr unsigned kPaperGrey = 128;

// Paints the preview of `rgba` (width x height, as read_layout() gives it)
// into `rgb`, 3 bytes a pixel and preview_scale() times the sides: each
// pixel composited over the paper grey.
void paint_preview(const unsigned char* rgba, int width, int height,
                   unsigned char* rgb);

// The PNG file of a width x height RGB picture, into `png`
// (image_png.cc, with stb_image_write). False when memory runs out.
bool encode_png(const unsigned char* rgb, int width, int height,
                std::string& png);

#endif  // VORNIX_LAYOUT_READ_H_

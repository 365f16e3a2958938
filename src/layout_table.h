// SPDX-License-Identifier: MIT
// The table of layouts: each layout one row, read by the packers, the size
// rule, the option parser and the usage texts.
#ifndef VORNIX_LAYOUT_TABLE_H_
#define VORNIX_LAYOUT_TABLE_H_

#include <cstddef>
#include <cstdint>

#include "image.h"

// What one pixel's value is (see vornix-image(1) for each formula).
enum class PixelRule {
  kInk,        // 1 where the pixel is ink
  kGray,       // the luminance in `bits` bits
  kAlpha,      // A >> (8 - bits)
  kRgb332,     // 3, 3, 2 bits of the composited colour
  kRgb565,     // 5, 6, 5 bits of the composited colour
  kRgb565Raw,  // 5, 6, 5 bits of the colour as it stands
  kRgb,        // 0xFFRRGGBB of the composited colour
  kRgba,       // 0xRRGGBBAA as it stands
  kArgb,       // 0xAARRGGBB as it stands
  kIndex,      // the index of the pixel's palette entry
};

// How the values are put into bytes.
enum class Packing {
  kMsbFirst,      // rows padded to whole bytes, the leftmost pixel highest
  kLsbFirst,      // the same, the leftmost pixel in the lowest bits
  kPages,         // pages of 8 rows, one byte a column, top row in bit 0
  kLittleEndian,  // bits / 8 bytes a pixel, the lowest first
  kBigEndian,     // bits / 8 bytes a pixel, the highest first
};

struct LayoutRow {
  LayoutId id;
  const char* name;
  int bits;  // a pixel, or an index
  PixelRule rule;
  Packing packing;
  bool alpha_plane;     // an 8-bit alpha plane follows the pixels
  const char* summary;  // its line in --help
};

const LayoutRow& layout_row(LayoutId id);

// The rows, in the order the usage text lists them.
const LayoutRow* layout_rows(std::size_t& count);

// Entries of an index layout's palette, and the bytes of one entry.
int palette_entries(const LayoutRow& row);
int palette_entry_bytes(PaletteFormat format);

// Whether --dither applies: fewer than 8 bits a channel.
bool layout_dithers(const LayoutRow& row);

#endif  // VORNIX_LAYOUT_TABLE_H_

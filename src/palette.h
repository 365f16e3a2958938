// SPDX-License-Identifier: MIT
// The palettes of the index layouts: the image's own colours, median-cut
// quantisation, a palette file, and finding a colour's entry.
#ifndef VORNIX_PALETTE_H_
#define VORNIX_PALETTE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "image.h"
#include "layout_table.h"
#include "nearest.h"
#include "pixel_colour.h"

// Entries as 0xAARRGGBB, entries past `count` zero; and the entries' R, G,
// B and A, a row each, for the search of the nearest.
struct Palette {
  int count;
  std::uint32_t entries[kPaletteLimit];
  int channels[4][kPaletteLimit];
};

// Pixel `p`'s colour in an index layout: composited over the background
// and opaque; in a palette format that keeps alpha, 0 (transparent black)
// for alpha below 128.
inline std::uint32_t index_colour(const unsigned char* p,
                                  const ImageOptions& options) {
  if (options.layout.palette == PaletteFormat::kBgra8888 && p[3] < kOpaqueFrom)
    return 0;
  const Colour c = pixel_over(p, options.background);
  return 0xff000000u | c.r << 16 | c.g << 8 | c.b;
}

// The palette for `pixels`: the palette file's, or the image's distinct
// colours sorted by 0xAARRGGBB when they fit, or median cut's. False with
// a message naming the count when there are more colours than entries and
// neither a palette nor a quantizer was given.
bool choose_palette(const LayoutRow& row, const ImageOptions& options,
                    const Pixels& pixels, Palette& palette, char* message,
                    std::size_t message_size);

// The entry of least squared RGBA distance from (r, g, b, a), the lower
// index on ties.
int nearest_entry(const Palette& palette, int r, int g, int b, int a);

// The nearest entry: of colours close to the cube by the near search
// (nearest.h), of opaque colours further out by a key that orders the
// entries as their squared distances do: |p - e|^2 - |p|^2 = |e|^2 - 2 p.e, the
// same for every entry apart from the entry's own terms, so that only three
// products an entry remain, in 32 bits for every value error diffusion
// gives short of an image made to do otherwise.
struct NearestKeys {
  const Palette* palette;
  int count;  // the palette's, rounded up to 8; the entries past it never win
  int base[kPaletteLimit];      // R^2 + G^2 + B^2 + (255 - A)^2
  int twice[3][kPaletteLimit];  // 2R, 2G, 2B
  NearTable near;
  NearSearch search;
};

void start_nearest_keys(const Palette& palette, NearestKeys& keys);
// nearest_entry(palette, r, g, b, a), quicker; the colours far from the
// cube, which are few, by far_key_entry().
int far_key_entry(const NearestKeys& keys, int r, int g, int b, int a);
inline int nearest_key_entry(const NearestKeys& keys, int r, int g, int b,
                             int a) {
  return is_near(r, g, b, a) ? keys.search(keys.near, r, g, b, a)
                             : far_key_entry(keys, r, g, b, a);
}

// Writes `entries` entries (zero past the palette's count) in `format`.
void write_palette(const Palette& palette, int entries, PaletteFormat format,
                   unsigned char* out);

// Reads a palette file (one entry a line, RRGGBB or RRGGBBAA in
// hexadecimal, an optional '#' before, blanks around; empty lines skipped)
// into the options. False with what is wrong in `problem`, naming the file.
bool read_palette_file(const char* name, ImageOptions& options,
                       std::string& problem);

#endif  // VORNIX_PALETTE_H_

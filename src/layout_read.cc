// SPDX-License-Identifier: MIT
// The layouts read back: each row's packing undone, then its pixel rule,
// into the colour and alpha the display shows.
#include "layout_read.h"

#include <cstring>

#include "layout_table.h"

namespace {

// A level of `bits` bits widened to 8, rounded to the nearest.
unsigned widen(std::uint32_t level, int bits) {
  // The largest level, so 31 for 5 bits. Half of it is added before the division to round to
  // nearest: level 16 of 5 bits gives (4080 + 15) / 31 = 132. At 8 bits the level comes back
  // unchanged.
  const std::uint32_t top = (1u << bits) - 1;
  return (level * 255 + top / 2) / top;
}

void put(unsigned char* p, unsigned r, unsigned g, unsigned b, unsigned a) {
  p[0] = static_cast<unsigned char>(r);
  p[1] = static_cast<unsigned char>(g);
  p[2] = static_cast<unsigned char>(b);
  p[3] = static_cast<unsigned char>(a);
}

// Entry `index` of the palette at `data`, as R, G, B, A.
void palette_colour(const unsigned char* data, PaletteFormat format, int index,
                    unsigned char* p) {
  // Entries lie back to back without padding, so the entry size of the format alone gives the
  // offset.
  const unsigned char* e =
      data + static_cast<std::size_t>(index) *
                 static_cast<std::size_t>(palette_entry_bytes(format));
  switch (format) {
    case PaletteFormat::kRgb565: {
      // The low byte comes first: bytes 0x1F, 0xF8 make 0xF81F, which is red 31, green 0, blue 31,
      // put as 255, 0, 255.
      const std::uint32_t v = e[0] | e[1] << 8;
      put(p, widen(v >> 11, 5), widen(v >> 5 & 63, 6), widen(v & 31, 5), 255);
      break;
    }
    case PaletteFormat::kRgb888:
      put(p, e[0], e[1], e[2], 255);
      break;
    case PaletteFormat::kBgra8888:
      put(p, e[2], e[1], e[0], e[3]);
      break;
  }
}

// Value of pixel (x, y) as the row's packing holds it.
std::uint32_t packed_value(const LayoutRow& row, const unsigned char* pixels,
                           std::size_t width, std::size_t x, std::size_t y) {
  const auto bits = static_cast<std::size_t>(row.bits);
  // A byte covers 8 rows of one column, so the row picks both page and bit: y = 10 reads bit 2 of
  // the byte at width + x.
  if (row.packing == Packing::kPages)
    return pixels[(y / 8) * width + x] >> (y % 8) & 1;
  if (bits < 8) {
    // Each row starts on a fresh byte: 10 pixels of 1 bit take 2 bytes, not 10 bits.
    const std::size_t row_bytes = (width * bits + 7) / 8;
    const std::size_t at = x * bits;
    // With 2 bits and x = 5, the pixel starts at bit 10 of the row, in byte 1; the shift is 4 with
    // the leftmost pixel highest, 2 with it lowest. A pixel never straddles two bytes, because 1,
    // 2 and 4 divide 8.
    const std::size_t shift =
        row.packing == Packing::kMsbFirst ? 8 - bits - at % 8 : at % 8;
    return pixels[y * row_bytes + at / 8] >> shift & ((1u << bits) - 1);
  }
  const std::size_t size = bits / 8;
  const unsigned char* p = pixels + (y * width + x) * size;
  std::uint32_t v = 0;
  for (std::size_t j = 0; j < size; ++j) {
    // Bytes 0x12, 0x34 become 0x3412 little-endian and 0x1234 big-endian; a single byte reads the
    // same either way.
    const std::size_t shift =
        8 * (row.packing == Packing::kLittleEndian ? j : size - 1 - j);
    v |= static_cast<std::uint32_t>(p[j]) << shift;
  }
  return v;
}

}  // namespace

void read_layout(Layout layout, const unsigned char* data, int width,
                 int height, unsigned char* rgba) {
  const LayoutRow& row = layout_row(layout.id);
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  // Zero for layouts without a palette, so that the pixels then start at `data` itself.
  const std::size_t palette_bytes =
      static_cast<std::size_t>(palette_entries(row)) *
      static_cast<std::size_t>(palette_entry_bytes(layout.palette));
  const unsigned char* pixels = data + palette_bytes;
  // Only read when the row has an alpha plane. The product ignores row padding, so it finds the
  // plane only for pixels of whole bytes, as in the 16-bit rgb565a8.
  const unsigned char* alpha_plane =
      pixels + w * h * static_cast<std::size_t>(row.bits) / 8;
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      const std::uint32_t v = packed_value(row, pixels, w, x, y);
      unsigned char* p = rgba + (y * w + x) * 4;
      switch (row.rule) {
        case PixelRule::kInk:
          put(p, 0, 0, 0, v != 0 ? 255 : 0);
          break;
        case PixelRule::kGray: {
          const unsigned g = widen(v, row.bits);
          put(p, g, g, g, 255);
          break;
        }
        case PixelRule::kAlpha:
          put(p, 0, 0, 0, widen(v, row.bits));
          break;
        case PixelRule::kRgb332:
          // 0x96 splits into levels 4, 5 and 2, which widen to 146, 182 and 170.
          put(p, widen(v >> 5, 3), widen(v >> 2 & 7, 3), widen(v & 3, 2), 255);
          break;
        case PixelRule::kRgb565:
        case PixelRule::kRgb565Raw:
          put(p, widen(v >> 11, 5), widen(v >> 5 & 63, 6), widen(v & 31, 5),
              255);
          break;
        case PixelRule::kRgb:
          // The top byte of a 32-bit value is dropped here, and the pixel is opaque whatever it
          // holds.
          put(p, v >> 16 & 0xff, v >> 8 & 0xff, v & 0xff, 255);
          break;
        case PixelRule::kRgba:
          put(p, v >> 24, v >> 16 & 0xff, v >> 8 & 0xff, v & 0xff);
          break;
        case PixelRule::kArgb:
          put(p, v >> 16 & 0xff, v >> 8 & 0xff, v & 0xff, v >> 24);
          break;
        case PixelRule::kIndex:
          // The palette is at the front, hence `data` and not `pixels`; an index of row.bits bits
          // cannot pass its last entry.
          palette_colour(data, layout.palette, static_cast<int>(v), p);
          break;
      }
      // This must follow the switch, whose 565 case has just set the alpha to 255. The plane holds
      // one byte a pixel with no padding between rows.
      if (row.alpha_plane) p[3] = alpha_plane[y * w + x];
    }
  }
}

int preview_scale(int width, int height) {
  const int side = width > height ? width : height;
  // The longer side must be above zero, as it divides. A side of 128 gives 4, one of 32 gives 16
  // and is cut to 8, and one of 600 gives 0 and is raised to 1.
  int scale = kPreviewSide / side;
  if (scale > kPreviewScaleLimit) scale = kPreviewScaleLimit;
  return scale < 1 ? 1 : scale;
}

void paint_preview(const unsigned char* rgba, int width, int height,
                   unsigned char* rgb) {
  const int scale = preview_scale(width, height);
  const auto out_width =
      static_cast<std::size_t>(width) * static_cast<std::size_t>(scale);
  for (int y = 0; y < height * scale; ++y) {
    for (int x = 0; x < width * scale; ++x) {
      // Integer division maps each run of `scale` output columns and rows back to one source
      // pixel, which makes the enlarged squares.
      const unsigned char* p = rgba + (static_cast<std::size_t>(y / scale) *
                                           static_cast<std::size_t>(width) +
                                       static_cast<std::size_t>(x / scale)) *
                                          4;
      unsigned char* q = rgb + (static_cast<std::size_t>(y) * out_width +
                                static_cast<std::size_t>(x)) *
                                   3;
      const unsigned a = p[3];
      for (int c = 0; c < 3; ++c) {
        // A weighted mean with 127 added to round: alpha 255 keeps the colour, 0 gives the paper,
        // and black at alpha 128 gives (128 * 127 + 127) / 255 = 64.
        q[c] = static_cast<unsigned char>(
            (p[c] * a + kPaperGrey * (255 - a) + 127) / 255);
      }
    }
  }
}

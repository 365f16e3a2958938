// SPDX-License-Identifier: MIT
// Glyph coverage into the layouts displays take: cropping to the ink,
// packing, and cutting into bitmaps.
#include <cstdio>
#include <cstring>

#include "bitmap.h"
#include "font.h"

namespace {

// The bit counts must divide 8, since pack_glyphs() stores a byte when exactly 8 bits have
// gathered. A name added here also has to go into font_layout_names(), which is a separate string.
constexpr FontLayout kLayouts[] = {
    {"mono", 1, false},  {"gray2", 2, false}, {"gray4", 4, false},
    {"gray8", 8, false}, {"alpha1", 1, true}, {"alpha2", 2, true},
    {"alpha4", 4, true}, {"alpha8", 8, true},
};

// Grey rounds to the nearest level, alpha cuts off the low bits. In gray2 a coverage of 43 gives
// (43 * 3 + 127) / 255 = 1, while alpha2 gives 43 >> 6 = 0. Both turn 255 into the highest value.
unsigned pixel_value(const FontLayout& layout, unsigned coverage) {
  if (layout.alpha) return coverage >> (8 - layout.bits);
  return (coverage * ((1u << layout.bits) - 1) + 127) / 255;
}

}  // namespace

const FontLayout* find_font_layout(const char* name) {
  for (const FontLayout& layout : kLayouts) {
    if (std::strcmp(layout.name, name) == 0) return &layout;
  }
  return nullptr;
}

const char* font_layout_names() {
  return "mono, gray2, gray4, gray8, alpha1, alpha2, alpha4, alpha8";
}

// Tries coverages upwards through pixel_value() itself, so the threshold follows any change there:
// 128 for mono, 43 for gray2, 64 for alpha2, 1 for gray8.
int ink_threshold(const FontLayout& layout) {
  int coverage = 1;
  while (coverage < 255 && pixel_value(layout, coverage) == 0) ++coverage;
  return coverage;
}

void crop_to_ink(FontGlyph& glyph, int threshold) {
  int top = glyph.height;
  int bottom = -1;
  int left = glyph.width;
  int right = -1;
  for (int row = 0; row < glyph.height; ++row) {
    const unsigned char* line =
        glyph.coverage.data() + static_cast<std::size_t>(row) * glyph.width;
    for (int column = 0; column < glyph.width; ++column) {
      if (line[column] < threshold) continue;
      if (row < top) top = row;
      bottom = row;
      if (column < left) left = column;
      if (column > right) right = column;
    }
  }
  // No pixel reached the threshold, as with a space. The advance is kept, so the pen still moves.
  if (bottom < 0) {
    glyph.width = glyph.height = glyph.x = glyph.y = 0;
    glyph.coverage.clear();
    return;
  }
  int width = right - left + 1;
  int height = bottom - top + 1;
  // The rows are copied out with the old width as their stride, so the glyph's width may change
  // only after the loop. Ink in columns 1 to 5 and rows 2 to 6 of a glyph at (0, -8) leaves 5 x 5
  // pixels at (1, -6).
  std::vector<unsigned char> kept(static_cast<std::size_t>(width) * height);
  for (int row = 0; row < height; ++row) {
    std::memcpy(kept.data() + static_cast<std::size_t>(row) * width,
                glyph.coverage.data() +
                    static_cast<std::size_t>(top + row) * glyph.width + left,
                width);
  }
  glyph.coverage.swap(kept);
  glyph.x += left;
  glyph.y += top;
  glyph.width = width;
  glyph.height = height;
}

// Each row is rounded up to whole bytes by itself: 10 pixels in gray2 are 20 bits, so 3 bytes a
// row.
std::size_t glyph_size(const FontLayout& layout, const FontGlyph& glyph) {
  std::size_t row_bytes =
      (static_cast<std::size_t>(glyph.width) * layout.bits + 7) / 8;
  return row_bytes * static_cast<std::size_t>(glyph.height);
}

bool pack_glyphs(const FontLayout& layout, Font& font,
                 std::vector<std::vector<unsigned char>>& bitmaps,
                 char* message, std::size_t message_size) {
  // Starts with one empty bitmap, so back() is valid from the first glyph on and a font without
  // glyphs still yields one bitmap.
  bitmaps.assign(1, {});
  unsigned char values[256];
  for (unsigned c = 0; c < 256; ++c) {
    values[c] = static_cast<unsigned char>(pixel_value(layout, c));
  }
  for (FontGlyph& glyph : font.glyphs) {
    std::size_t size = glyph_size(layout, glyph);
    if (size > static_cast<std::size_t>(kDataLimit)) {
      std::snprintf(message, message_size,
                    "the glyph of U+%04X takes %zu bytes in %s (%d x %d), more "
                    "than a bitmap holds (%d)",
                    static_cast<unsigned>(glyph.code_point), size, layout.name,
                    glyph.width, glyph.height, kDataLimit);
      return false;
    }
    // Only the last bitmap is ever filled, so glyphs stay in their order. The check above ensures
    // that a glyph fits a fresh bitmap.
    if (bitmaps.back().size() + size > static_cast<std::size_t>(kDataLimit)) {
      bitmaps.emplace_back();
    }
    std::vector<unsigned char>& bitmap = bitmaps.back();
    glyph.bitmap = static_cast<int>(bitmaps.size()) - 1;
    glyph.offset = static_cast<int>(bitmap.size());
    std::size_t start = bitmap.size();
    bitmap.resize(start + size, 0);
    // A size of 0 covers a height of 0, which must not become a divisor.
    std::size_t row_bytes = size == 0 ? 0 : size / glyph.height;
    for (int row = 0; row < glyph.height; ++row) {
      unsigned char* out = bitmap.data() + start + row * row_bytes;
      const unsigned char* in =
          glyph.coverage.data() + static_cast<std::size_t>(row) * glyph.width;
      // The pixels of a byte are gathered, then stored once.
      unsigned byte = 0;
      int filled = 0;
      for (int column = 0; column < glyph.width; ++column) {
        // Earlier pixels move up as later ones come in, which puts the leftmost in the most
        // significant bits.
        byte = byte << layout.bits | values[in[column]];
        filled += layout.bits;
        if (filled == 8) {
          *out++ = static_cast<unsigned char>(byte);
          byte = 0;
          filled = 0;
        }
      }
      // A partly filled last byte is moved up against its high end: five mono pixels of ink gather
      // as 0x1F and are stored as 0xF8.
      if (filled != 0) *out = static_cast<unsigned char>(byte << (8 - filled));
    }
  }
  return true;
}

bool is_c_identifier(const char* name) {
  if (name[0] == '\0' || (name[0] >= '0' && name[0] <= '9')) return false;
  for (const char* c = name; *c != '\0'; ++c) {
    // Plain ASCII ranges keep the answer independent of the locale.
    bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
    if (!letter && *c != '_' && !(*c >= '0' && *c <= '9')) return false;
  }
  return true;
}

// SPDX-License-Identifier: MIT
// The packers: every pixel's value by its layout row's rule, dithered where
// the options ask, then put into bytes by the row's packing.
#include <bit>
#include <cstring>
#include <type_traits>
#include <vector>

#include "dither.h"
#include "layout_table.h"
#include "palette.h"
#include "pixel_colour.h"

namespace {

// The levels of each channel of a rule that dithers, and how the level
// indices make the pixel's value.
struct Channels {
  int count;
  int levels[3];
  int shifts[3];
};

Channels rule_channels(const LayoutRow& row) {
  switch (row.rule) {
    case PixelRule::kRgb332:
      return {3, {8, 8, 4}, {5, 2, 0}};
    case PixelRule::kRgb565:
    case PixelRule::kRgb565Raw:
      return {3, {32, 64, 32}, {11, 5, 0}};
    case PixelRule::kIndex:
      return {3, {1 << row.bits, 1 << row.bits, 1 << row.bits}, {}};
    case PixelRule::kInk:
      return {1, {2}, {}};
    default:  // kGray
      return {1, {1 << row.bits}, {}};
  }
}

// The rules that dither: the channels to aim at, then dither_pixels(),
// with a source and a quantizer of each rule's own.
void quantize_pixels(const LayoutRow& row, const ImageOptions& options,
                     const Pixels& pixels, const Palette& palette,
                     std::uint32_t* values) {
  const Channels channels = rule_channels(row);
  const int n = channels.count;
  const unsigned char* rgba = pixels.rgba;
  const bool plain = options.dither == Dither::kNone;
  // The 8-bit value of each level of each channel, looked up rather than
  // divided for every pixel.
  int level_values[3][256] = {};
  for (int c = 0; c < n; ++c) {
    for (int k = 0; k < channels.levels[c]; ++k)
      level_values[c][k] = level_value(k, channels.levels[c]);
  }
  auto run = [&](const auto& source, const auto& quantize) {
    dither_pixels(pixels.width, pixels.height, options.dither, n,
                  channels.levels, source, quantize, values);
  };
  if (row.rule == PixelRule::kIndex) {
    NearestKeys keys;
    start_nearest_keys(palette, keys);
    // The alpha of the pixel last given by the source: it takes no error.
    int alpha = 255;
    int last[4] = {-1, -1, -1, -1};
    int last_entry = 0;
    run(
        [&](std::size_t i, int* v) {
          const unsigned char* p = rgba + i * 4;
          const std::uint32_t colour = index_colour(p, options);
          v[0] = static_cast<int>(colour >> 16 & 0xff);
          v[1] = static_cast<int>(colour >> 8 & 0xff);
          v[2] = static_cast<int>(colour & 0xff);
          alpha = static_cast<int>(colour >> 24);
          return p[3] < kOpaqueFrom;
        },
        [&](std::size_t, const int* v, int* level) {
          // Neighbours often have one colour: the last search is kept.
          if (v[0] != last[0] || v[1] != last[1] || v[2] != last[2] ||
              alpha != last[3]) {
            last_entry = nearest_key_entry(keys, v[0], v[1], v[2], alpha);
            last[0] = v[0];
            last[1] = v[1];
            last[2] = v[2];
            last[3] = alpha;
          }
          const int entry = last_entry;
          level[0] = palette.channels[0][entry];
          level[1] = palette.channels[1][entry];
          level[2] = palette.channels[2][entry];
          return static_cast<std::uint32_t>(entry);
        });
    return;
  }
  const unsigned char* background = options.background;
  if (row.rule == PixelRule::kInk || n == 1) {
    const bool ink_rule = row.rule == PixelRule::kInk;
    // The threshold moves the level boundary of ink: v >= 128 is paper
    // exactly when the luminance is at least the threshold.
    const int shift = ink_rule ? 128 - options.threshold : 0;
    const auto source = [&](std::size_t i, int* v) {
      const unsigned char* p = rgba + i * 4;
      v[0] = static_cast<int>(luminance(pixel_over(p, background))) + shift;
      return p[3] < kOpaqueFrom;
    };
    if (ink_rule) {
      const std::uint32_t ink = options.invert ? 0 : 1;
      run(source, [&](std::size_t i, const int* v, int* level) {
        const int k = level_index(v[0], 2);
        level[0] = level_values[0][k];
        const bool transparent = rgba[i * 4 + 3] < kOpaqueFrom;
        return transparent || k != 0 ? ink ^ 1 : ink;
      });
      return;
    }
    const int levels = channels.levels[0];
    run(source, [&](std::size_t, const int* v, int* level) {
      const int k = level_index(v[0], levels);
      level[0] = level_values[0][k];
      return static_cast<std::uint32_t>(k);
    });
    return;
  }
  const bool raw = row.rule == PixelRule::kRgb565Raw;
  if (plain) {
    // Undithered, the colour layouts keep the top bits of each field.
    int drop[3];
    for (int c = 0; c < 3; ++c) {
      drop[c] = 8 - std::countr_zero(static_cast<unsigned>(channels.levels[c]));
    }
    const std::size_t count = static_cast<std::size_t>(pixels.width) *
                              static_cast<std::size_t>(pixels.height);
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned char* p = rgba + i * 4;
      const Colour c =
          raw ? Colour{p[0], p[1], p[2], p[3]} : pixel_over(p, background);
      values[i] = (c.r >> drop[0]) << channels.shifts[0] |
                  (c.g >> drop[1]) << channels.shifts[1] |
                  (c.b >> drop[2]) << channels.shifts[2];
    }
    return;
  }
  const auto source = [&](std::size_t i, int* v) {
    const unsigned char* p = rgba + i * 4;
    const Colour c =
        raw ? Colour{p[0], p[1], p[2], p[3]} : pixel_over(p, background);
    v[0] = static_cast<int>(c.r);
    v[1] = static_cast<int>(c.g);
    v[2] = static_cast<int>(c.b);
    return p[3] < kOpaqueFrom;
  };
  run(source, [&](std::size_t, const int* v, int* level) {
    std::uint32_t value = 0;
    for (int c = 0; c < 3; ++c) {
      const int k = level_index(v[c], channels.levels[c]);
      level[c] = level_values[c][k];
      value |= static_cast<std::uint32_t>(k) << channels.shifts[c];
    }
    return value;
  });
}

void pixel_values(const LayoutRow& row, const ImageOptions& options,
                  const Pixels& pixels, const Palette& palette,
                  std::uint32_t* values) {
  if (layout_dithers(row)) {
    quantize_pixels(row, options, pixels, palette, values);
    return;
  }
  const std::size_t count = static_cast<std::size_t>(pixels.width) *
                            static_cast<std::size_t>(pixels.height);
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* p = pixels.rgba + i * 4;
    const std::uint32_t r = p[0];
    const std::uint32_t g = p[1];
    const std::uint32_t b = p[2];
    const std::uint32_t a = p[3];
    switch (row.rule) {
      case PixelRule::kAlpha:
        values[i] = a >> (8 - row.bits);
        break;
      case PixelRule::kRgba:
        values[i] = r << 24 | g << 16 | b << 8 | a;
        break;
      case PixelRule::kArgb:
        values[i] = a << 24 | r << 16 | g << 8 | b;
        break;
      default: {  // kRgb, kGray (gray8)
        Colour c = pixel_over(p, options.background);
        values[i] = row.rule == PixelRule::kGray
                        ? luminance(c)
                        : 0xff000000u | c.r << 16 | c.g << 8 | c.b;
        break;
      }
    }
  }
}

void pack_values(const LayoutRow& row, const std::uint32_t* values,
                 std::size_t width, std::size_t height, unsigned char* out) {
  const auto bits = static_cast<std::size_t>(row.bits);
  if (row.packing == Packing::kPages) {
    for (std::size_t y = 0; y < height; ++y) {
      for (std::size_t x = 0; x < width; ++x) {
        if (values[y * width + x] != 0)
          out[(y / 8) * width + x] |= static_cast<unsigned char>(1 << (y % 8));
      }
    }
    return;
  }
  if (bits < 8) {
    const std::size_t row_bytes = (width * bits + 7) / 8;
    const bool msb = row.packing == Packing::kMsbFirst;
    for (std::size_t y = 0; y < height; ++y) {
      unsigned char* line = out + y * row_bytes;
      for (std::size_t x = 0; x < width; ++x) {
        const std::uint32_t v = values[y * width + x];
        if (v == 0) continue;
        const std::size_t at = x * bits;
        const std::size_t shift = msb ? 8 - bits - at % 8 : at % 8;
        line[at / 8] |= static_cast<unsigned char>(v << shift);
      }
    }
    return;
  }
  // A loop for each size and byte order, of a fixed shape the compiler
  // unrolls.
  const auto put = [&](auto size, bool little) {
    for (std::size_t i = 0; i < width * height; ++i) {
      const std::uint32_t v = values[i];
      for (std::size_t j = 0; j < size; ++j) {
        const std::size_t shift = 8 * (little ? j : size - 1 - j);
        *out++ = static_cast<unsigned char>(v >> shift);
      }
    }
  };
  const bool little = row.packing == Packing::kLittleEndian;
  switch (bits / 8) {
    case 1:
      put(std::integral_constant<std::size_t, 1>{}, little);
      break;
    case 2:
      little ? put(std::integral_constant<std::size_t, 2>{}, true)
             : put(std::integral_constant<std::size_t, 2>{}, false);
      break;
    case 3:
      little ? put(std::integral_constant<std::size_t, 3>{}, true)
             : put(std::integral_constant<std::size_t, 3>{}, false);
      break;
    default:
      little ? put(std::integral_constant<std::size_t, 4>{}, true)
             : put(std::integral_constant<std::size_t, 4>{}, false);
      break;
  }
}

}  // namespace

bool lay_out_pixels(const Pixels& pixels, const ImageOptions& options,
                    Bitmap& bitmap, char* message, std::size_t message_size) {
  if (!lay_out_pixel_data(pixels, options, bitmap.data, message,
                          message_size)) {
    return false;
  }
  bitmap.width = static_cast<std::uint16_t>(pixels.width);
  bitmap.height = static_cast<std::uint16_t>(pixels.height);
  bitmap.size = static_cast<std::uint16_t>(
      layout_size(options.layout, static_cast<std::uint64_t>(pixels.width),
                  static_cast<std::uint64_t>(pixels.height)));
  return true;
}

bool lay_out_pixel_data(const Pixels& pixels, const ImageOptions& options,
                        unsigned char* out, char* message,
                        std::size_t message_size) {
  const LayoutRow& row = layout_row(options.layout.id);
  const auto width = static_cast<std::size_t>(pixels.width);
  const auto height = static_cast<std::size_t>(pixels.height);
  const auto size =
      static_cast<std::size_t>(layout_size(options.layout, width, height));
  Palette palette{};
  if (row.rule == PixelRule::kIndex &&
      !choose_palette(row, options, pixels, palette, message, message_size)) {
    return false;
  }
  std::memset(out, 0, size);
  const int entries = palette_entries(row);
  write_palette(palette, entries, options.layout.palette, out);
  out += static_cast<std::size_t>(entries) *
         static_cast<std::size_t>(palette_entry_bytes(options.layout.palette));
  std::vector<std::uint32_t> values(width * height);
  pixel_values(row, options, pixels, palette, values.data());
  pack_values(row, values.data(), width, height, out);
  if (row.alpha_plane) {
    out += width * height * static_cast<std::size_t>(row.bits) / 8;
    for (std::size_t i = 0; i < width * height; ++i)
      out[i] = pixels.rgba[i * 4 + 3];
  }
  return true;
}

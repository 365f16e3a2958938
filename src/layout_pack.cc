// SPDX-License-Identifier: MIT
// The packers: every pixel's value by its layout row's rule, dithered where
// the options ask, then put into bytes by the row's packing.
#include <array>
#include <cstring>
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

// The rules that dither, and the index rule dithered or not: the channels
// to aim at, then dither_pixels(), with a source and a quantizer of each
// rule's own.
void quantize_pixels(const LayoutRow& row, const ImageOptions& options,
                     const Pixels& pixels, const Palette& palette,
                     std::uint32_t* values) {
  const Channels channels = rule_channels(row);
  const int n = channels.count;
  const unsigned char* rgba = pixels.rgba;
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

// The packers: every pixel's value(i), in raster order, put into bytes.
// One loop for each size and order, of a fixed shape the compiler unrolls;
// every byte of the pixels is written whole. Flattened: value() and what
// it calls are inlined in every one, not called for every pixel.
template <int kBits, bool kMsb, typename Value>
[[gnu::flatten]] void pack_bits(std::size_t width, std::size_t height,
                                const Value& value, unsigned char* out) {
  constexpr std::size_t kPerByte = 8 / kBits;
  const auto put = [](unsigned byte, std::size_t k, std::uint32_t v) {
    return byte | (kMsb ? v << (8 - kBits * (k + 1)) : v << (kBits * k));
  };
  std::size_t i = 0;
  for (std::size_t y = 0; y < height; ++y) {
    std::size_t x = 0;
    for (; x + kPerByte <= width; x += kPerByte) {
      unsigned byte = 0;
      for (std::size_t k = 0; k < kPerByte; ++k)
        byte = put(byte, k, value(i++));
      *out++ = static_cast<unsigned char>(byte);
    }
    if (x == width) continue;
    unsigned byte = 0;
    for (std::size_t k = 0; x < width; ++x, ++k)
      byte = put(byte, k, value(i++));
    *out++ = static_cast<unsigned char>(byte);
  }
}

template <typename Value>
[[gnu::flatten]] void pack_pages(std::size_t width, std::size_t height,
                                 const Value& value, unsigned char* out) {
  for (std::size_t top = 0; top < height; top += 8) {
    const std::size_t rows = height - top < 8 ? height - top : 8;
    for (std::size_t x = 0; x < width; ++x) {
      unsigned byte = 0;
      for (std::size_t r = 0; r < rows; ++r)
        byte |= (value((top + r) * width + x) != 0 ? 1u : 0u) << r;
      *out++ = static_cast<unsigned char>(byte);
    }
  }
}

template <std::size_t kSize, bool kLittle, typename Value>
[[gnu::flatten]] void pack_bytes(std::size_t count, const Value& value,
                                 unsigned char* out) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t v = value(i);
    for (std::size_t j = 0; j < kSize; ++j) {
      const std::size_t shift = 8 * (kLittle ? j : kSize - 1 - j);
      out[j] = static_cast<unsigned char>(v >> shift);
    }
    out += kSize;
  }
}

// Packs `value` by the row's packing: the one choice made for the image,
// not for each pixel.
template <typename Value>
void pack_pixels(const LayoutRow& row, std::size_t width, std::size_t height,
                 const Value& value, unsigned char* out) {
  const bool msb = row.packing == Packing::kMsbFirst;
  const bool little = row.packing == Packing::kLittleEndian;
  const std::size_t count = width * height;
  if (row.packing == Packing::kPages) {
    pack_pages(width, height, value, out);
  } else if (row.bits == 1) {
    msb ? pack_bits<1, true>(width, height, value, out)
        : pack_bits<1, false>(width, height, value, out);
  } else if (row.bits == 2) {
    msb ? pack_bits<2, true>(width, height, value, out)
        : pack_bits<2, false>(width, height, value, out);
  } else if (row.bits == 4) {
    msb ? pack_bits<4, true>(width, height, value, out)
        : pack_bits<4, false>(width, height, value, out);
  } else if (row.bits == 8) {
    pack_bytes<1, true>(count, value, out);
  } else if (row.bits == 16) {
    little ? pack_bytes<2, true>(count, value, out)
           : pack_bytes<2, false>(count, value, out);
  } else if (row.bits == 24) {
    little ? pack_bytes<3, true>(count, value, out)
           : pack_bytes<3, false>(count, value, out);
  } else {
    little ? pack_bytes<4, true>(count, value, out)
           : pack_bytes<4, false>(count, value, out);
  }
}

// The pixels' values where nothing is dithered, each rule a loop of its
// own: opaque and transparent pixels take no compositing arithmetic.
void pack_plain(const LayoutRow& row, const ImageOptions& options,
                const Pixels& pixels, unsigned char* out) {
  const auto width = static_cast<std::size_t>(pixels.width);
  const auto height = static_cast<std::size_t>(pixels.height);
  const unsigned char* rgba = pixels.rgba;
  // The values are taken by copy, not by reference: the packers' byte
  // stores could alias them, and they would be read again for every pixel.
  const std::array<unsigned char, 3> background = {
      options.background[0], options.background[1], options.background[2]};
  const auto pack = [&](const auto& value) {
    pack_pixels(row, width, height, value, out);
  };
  const auto over = [rgba, background](std::size_t i) {
    return pixel_over(rgba + i * 4, background.data());
  };
  switch (row.rule) {
    case PixelRule::kInk: {
      // A transparent pixel is paper; an opaque one ink below the threshold.
      const std::uint32_t ink = options.invert ? 0 : 1;
      const auto threshold = static_cast<unsigned>(options.threshold);
      pack([=](std::size_t i) {
        return rgba[i * 4 + 3] < kOpaqueFrom || luminance(over(i)) >= threshold
                   ? ink ^ 1
                   : ink;
      });
      break;
    }
    case PixelRule::kGray: {
      if (row.bits == 8) {
        pack([=](std::size_t i) { return luminance(over(i)); });
        break;
      }
      std::uint8_t level[256];
      for (int v = 0; v < 256; ++v)
        level[v] = static_cast<std::uint8_t>(level_index(v, 1 << row.bits));
      pack([=](std::size_t i) {
        return std::uint32_t{level[luminance(over(i))]};
      });
      break;
    }
    case PixelRule::kAlpha: {
      const int drop = 8 - row.bits;
      pack([=](std::size_t i) {
        return static_cast<std::uint32_t>(rgba[i * 4 + 3] >> drop);
      });
      break;
    }
    case PixelRule::kRgb332:
      pack([=](std::size_t i) {
        const Colour c = over(i);
        return (c.r >> 5) << 5 | (c.g >> 5) << 2 | c.b >> 6;
      });
      break;
    case PixelRule::kRgb565:
      pack([=](std::size_t i) {
        const Colour c = over(i);
        return (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3;
      });
      break;
    case PixelRule::kRgb565Raw:
      pack([=](std::size_t i) {
        const unsigned char* p = rgba + i * 4;
        return std::uint32_t{p[0]} >> 3 << 11 | std::uint32_t{p[1]} >> 2 << 5 |
               std::uint32_t{p[2]} >> 3;
      });
      break;
    case PixelRule::kRgb:
      pack([=](std::size_t i) {
        const Colour c = over(i);
        return 0xff000000u | c.r << 16 | c.g << 8 | c.b;
      });
      break;
    case PixelRule::kRgba:
      pack([=](std::size_t i) {
        const unsigned char* p = rgba + i * 4;
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
               std::uint32_t{p[2]} << 8 | p[3];
      });
      break;
    case PixelRule::kArgb:
      pack([=](std::size_t i) {
        const unsigned char* p = rgba + i * 4;
        return std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 |
               std::uint32_t{p[1]} << 8 | p[2];
      });
      break;
    case PixelRule::kIndex:
      break;  // always quantized
  }
}

// The values of the quantized rules, kept from image to image: the step
// converts many, one after another, on one thread.
std::vector<std::uint32_t>& value_buffer(std::size_t count) {
  static std::vector<std::uint32_t> values;
  if (values.size() < count) values.resize(count);
  return values;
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
  if (row.rule == PixelRule::kIndex ||
      (layout_dithers(row) && options.dither != Dither::kNone)) {
    std::uint32_t* values = value_buffer(width * height).data();
    quantize_pixels(row, options, pixels, palette, values);
    pack_pixels(
        row, width, height, [values](std::size_t i) { return values[i]; }, out);
  } else {
    pack_plain(row, options, pixels, out);
  }
  if (row.alpha_plane) {
    out += width * height * static_cast<std::size_t>(row.bits) / 8;
    for (std::size_t i = 0; i < width * height; ++i)
      out[i] = pixels.rgba[i * 4 + 3];
  }
  return true;
}

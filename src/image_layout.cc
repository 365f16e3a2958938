// SPDX-License-Identifier: MIT

#include <cstdio>
#include <cstring>

#include "image.h"

namespace {

// Turns RGBA pixels into the bytes of a bitmap layout, and names, sizes and checks those layouts.
// lay_out_pixels() fills in the bitmap's header fields and goes on to lay_out_pixel_data(), which
// clears the output and then picks a path: mono layouts go through lay_out_mono(), RGBA is copied
// as it is, and the others are blended over the background pixel by pixel. layout_size() gives the
// byte count both to the size check and to the writers, so a changed layout must agree in both
// places.
struct LayoutName {
  Layout layout;
  const char* name;
};

// Searched in both directions, by name and by layout. A layout without a row here cannot be parsed
// and is printed as "?".
constexpr LayoutName kLayouts[] = {
    {Layout::kMono, "mono"},
    {Layout::kMonoLsb, "mono-lsb"},
    {Layout::kMonoPages, "mono-pages"},
    {Layout::kGray8, "gray8"},
    {Layout::kRgb565, "rgb565"},
    {Layout::kRgb565Be, "rgb565be"},
    {Layout::kRgb888, "rgb888"},
    {Layout::kRgba8888, "rgba8888"},
};

// The largest side the header's 16-bit fields can give.
constexpr std::uint64_t kSideLimit = 65535;

// One pixel's colour over the background, and its luminance.
struct Colour {
  // The channels are already blended, 0 to 255; a is the pixel's own alpha, carried along
  // unchanged.
  unsigned r, g, b, a;
};

// Opaque and transparent pixels, most of an icon, need no arithmetic.
Colour pixel_over(const unsigned char* p, const unsigned char* background) {
  unsigned a = p[3];
  if (a == 255) return {p[0], p[1], p[2], a};
  if (a == 0) return {background[0], background[1], background[2], a};
  auto over = [a](unsigned c, unsigned bg) {
    // Adding 127 rounds to the nearest value: 200 over 0 at alpha 130 is 26000 / 255, about
    // 101.96, and comes out as 102.
    return (c * a + bg * (255 - a) + 127) / 255;
  };
  return {over(p[0], background[0]), over(p[1], background[1]),
          over(p[2], background[2]), a};
}

// The weights add up to 1000, so white stays 255 and the result never passes it; pure red gives
// 76.
unsigned luminance(const Colour& c) {
  return (299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000;
}

bool is_ink(const unsigned char* p, const ImageOptions& options) {
  // A pixel with alpha below 128 is no ink, however dark the background. As luminance ends at 255,
  // a threshold of 256 makes each remaining pixel ink, and 0 makes none.
  bool ink = p[3] >= 128 && luminance(pixel_over(p, options.background)) <
                                static_cast<unsigned>(options.threshold);
  // The inversion comes last, so it also turns transparent pixels into set bits.
  return ink != options.invert;
}

// The mono layouts: every bit starts as 0, ink sets it.
void lay_out_mono(const Pixels& pixels, const ImageOptions& options,
                  unsigned char* out) {
  const std::size_t width = static_cast<std::size_t>(pixels.width);
  const std::size_t height = static_cast<std::size_t>(pixels.height);
  // Rows end on a whole byte: 10 pixels take 2 bytes, and the last 6 bits stay 0.
  const std::size_t row_bytes = (width + 7) / 8;
  for (std::size_t y = 0; y < height; ++y) {
    const unsigned char* row = pixels.rgba + y * width * 4;
    for (std::size_t x = 0; x < width; ++x) {
      if (!is_ink(row + x * 4, options)) continue;
      switch (options.layout) {
        case Layout::kMono:
          // The leftmost pixel is the top bit: x = 10 sets 0x20 in the row's second byte.
          out[y * row_bytes + x / 8] |=
              static_cast<unsigned char>(0x80 >> (x % 8));
          break;
        case Layout::kMonoLsb:
          // The leftmost pixel is the lowest bit: x = 10 sets 0x04 in the row's second byte.
          out[y * row_bytes + x / 8] |=
              static_cast<unsigned char>(1 << (x % 8));
          break;
        default:  // kMonoPages
          // A byte holds 8 pixels of one column, the top one in its lowest bit. At width 128, x =
          // 3 and y = 10 set bit 2 of byte 131.
          out[(y / 8) * width + x] |= static_cast<unsigned char>(1 << (y % 8));
          break;
      }
    }
  }
}

}  // namespace

// The match is exact, case included; `layout` is left alone when no name fits.
bool parse_layout(const char* name, Layout& layout) {
  for (const LayoutName& entry : kLayouts) {
    if (std::strcmp(entry.name, name) == 0) {
      layout = entry.layout;
      return true;
    }
  }
  return false;
}

const char* layout_name(Layout layout) {
  for (const LayoutName& entry : kLayouts) {
    if (entry.layout == layout) return entry.name;
  }
  return "?";
}

// Worked out in 64 bits, since 65535 x 65535 pixels of 4 bytes do not fit in 32.
std::uint64_t layout_size(Layout layout, std::uint64_t width,
                          std::uint64_t height) {
  switch (layout) {
    case Layout::kMono:
    case Layout::kMonoLsb:
      return (width + 7) / 8 * height;
    case Layout::kMonoPages:
      return (height + 7) / 8 * width;
    case Layout::kGray8:
      return width * height;
    case Layout::kRgb565:
    case Layout::kRgb565Be:
      return 2 * width * height;
    case Layout::kRgb888:
      return 3 * width * height;
    case Layout::kRgba8888:
      return 4 * width * height;
  }
  return 0;
}

bool check_image_size(std::uint64_t width, std::uint64_t height, Layout layout,
                      std::uint64_t data_limit, char* message,
                      std::size_t message_size) {
  if (width == 0 || height == 0) {
    std::snprintf(message, message_size,
                  "the image has no pixels (%llu x %llu)",
                  static_cast<unsigned long long>(width),
                  static_cast<unsigned long long>(height));
    return false;
  }
  // The sides are bounded before they are multiplied, so layout_size() cannot overflow below.
  if (width > kSideLimit || height > kSideLimit) {
    std::snprintf(message, message_size,
                  "%llu x %llu pixels: a bitmap's width and height are at most "
                  "%llu",
                  static_cast<unsigned long long>(width),
                  static_cast<unsigned long long>(height),
                  static_cast<unsigned long long>(kSideLimit));
    return false;
  }
  std::uint64_t size = layout_size(layout, width, height);
  if (size > data_limit) {
    std::snprintf(
        message, message_size,
        "%llu x %llu pixels are %llu bytes in %s, more than the %llu "
        "bytes %s",
        static_cast<unsigned long long>(width),
        static_cast<unsigned long long>(height),
        static_cast<unsigned long long>(size), layout_name(layout),
        static_cast<unsigned long long>(data_limit),
        data_limit == kDataLimit ? "a bitmap holds" : "taken for compression");
    return false;
  }
  return true;
}

void lay_out_pixels(const Pixels& pixels, const ImageOptions& options,
                    Bitmap& bitmap) {
  bitmap.width = static_cast<std::uint16_t>(pixels.width);
  bitmap.height = static_cast<std::uint16_t>(pixels.height);
  // The casts keep the low 16 bits alone, so the sides and the byte count must be at most 65535
  // before this is called.
  bitmap.size = static_cast<std::uint16_t>(
      layout_size(options.layout, static_cast<std::uint64_t>(pixels.width),
                  static_cast<std::uint64_t>(pixels.height)));
  lay_out_pixel_data(pixels, options, bitmap.data);
}

void lay_out_pixel_data(const Pixels& pixels, const ImageOptions& options,
                        unsigned char* out) {
  const std::size_t count = static_cast<std::size_t>(pixels.width) *
                            static_cast<std::size_t>(pixels.height);
  const std::size_t size = static_cast<std::size_t>(
      layout_size(options.layout, static_cast<std::uint64_t>(pixels.width),
                  static_cast<std::uint64_t>(pixels.height)));
  // lay_out_mono() only ORs bits in, so it needs cleared bytes; this also keeps the padding bits
  // 0.
  std::memset(out, 0, size);
  switch (options.layout) {
    case Layout::kMono:
    case Layout::kMonoLsb:
    case Layout::kMonoPages:
      lay_out_mono(pixels, options, out);
      return;
    case Layout::kRgba8888:
      // Alpha is kept, so the background plays no part here.
      std::memcpy(out, pixels.rgba, count * 4);
      return;
    default:
      break;
  }
  for (std::size_t i = 0; i < count; ++i) {
    Colour c = pixel_over(pixels.rgba + i * 4, options.background);
    // The low bits of each channel are dropped: (255, 128, 0) becomes 0xfc00, stored as 00 fc in
    // kRgb565 and as fc 00 in kRgb565Be.
    unsigned rgb565 = (c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3);
    switch (options.layout) {
      case Layout::kGray8:
        out[i] = static_cast<unsigned char>(luminance(c));
        break;
      case Layout::kRgb565:
        out[i * 2] = static_cast<unsigned char>(rgb565 & 0xff);
        out[i * 2 + 1] = static_cast<unsigned char>(rgb565 >> 8);
        break;
      case Layout::kRgb565Be:
        out[i * 2] = static_cast<unsigned char>(rgb565 >> 8);
        out[i * 2 + 1] = static_cast<unsigned char>(rgb565 & 0xff);
        break;
      default:  // kRgb888
        out[i * 3] = static_cast<unsigned char>(c.r);
        out[i * 3 + 1] = static_cast<unsigned char>(c.g);
        out[i * 3 + 2] = static_cast<unsigned char>(c.b);
        break;
    }
  }
}

// SPDX-License-Identifier: MIT
// The transforms of decoded pixels, in their one order: the EXIF
// orientation, the crop, the turn, the mirroring, the resize.
#include "image_transform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::uint32_t read16(const unsigned char* p, bool little) {
  return little ? (p[0] | p[1] << 8) : (p[0] << 8 | p[1]);
}

std::uint32_t read32(const unsigned char* p, bool little) {
  return little ? (read16(p, true) | read16(p + 2, true) << 16)
                : (read16(p, false) << 16 | read16(p + 2, false));
}

// The orientation tag of a TIFF structure (an EXIF block after its
// "Exif\0\0"), or 1 when it has none or is damaged.
int tiff_orientation(const unsigned char* tiff, std::size_t size) {
  if (size < 8) return 1;
  bool little = false;
  if (std::memcmp(tiff, "II", 2) == 0) {
    little = true;
  } else if (std::memcmp(tiff, "MM", 2) != 0) {
    return 1;
  }
  if (read16(tiff + 2, little) != 42) return 1;
  const std::uint32_t ifd = read32(tiff + 4, little);
  if (ifd > size - 2) return 1;
  const std::uint32_t entries = read16(tiff + ifd, little);
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::uint64_t at = ifd + 2 + std::uint64_t{i} * 12;
    if (at + 12 > size) return 1;
    const unsigned char* entry = tiff + at;
    // Tag 0x0112, type SHORT, one value, held in the entry itself.
    if (read16(entry, little) != 0x0112) continue;
    if (read16(entry + 2, little) != 3 || read32(entry + 4, little) != 1)
      return 1;
    const std::uint32_t value = read16(entry + 8, little);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

// Where output pixel (x, y) comes from under `orientation`, for an input
// of `width` x `height`.
void source_of(int orientation, int width, int height, int x, int y, int& sx,
               int& sy) {
  switch (orientation) {
    case 2:
      sx = width - 1 - x, sy = y;
      break;
    case 3:
      sx = width - 1 - x, sy = height - 1 - y;
      break;
    case 4:
      sx = x, sy = height - 1 - y;
      break;
    case 5:
      sx = y, sy = x;
      break;
    case 6:
      sx = y, sy = height - 1 - x;
      break;
    case 7:
      sx = width - 1 - y, sy = height - 1 - x;
      break;
    case 8:
      sx = width - 1 - y, sy = x;
      break;
    default:
      sx = x, sy = y;
      break;
  }
}

bool out_of_memory(char* message, std::size_t message_size) {
  std::snprintf(message, message_size, "out of memory");
  return false;
}

// Replaces `pixels` by the `width` x `height` pixels whose (x, y) is
// `source`(x, y) of the old ones.
template <typename Source>
bool remap(Pixels& pixels, int width, int height, Source source, char* message,
           std::size_t message_size) {
  const std::size_t w = static_cast<std::size_t>(width);
  auto* out = static_cast<unsigned char*>(
      std::malloc(w * static_cast<std::size_t>(height) * 4));
  if (out == nullptr) return out_of_memory(message, message_size);
  const std::size_t in_width = static_cast<std::size_t>(pixels.width);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int sx = 0;
      int sy = 0;
      source(x, y, sx, sy);
      std::memcpy(out + (static_cast<std::size_t>(y) * w +
                         static_cast<std::size_t>(x)) *
                            4,
                  pixels.rgba + (static_cast<std::size_t>(sy) * in_width +
                                 static_cast<std::size_t>(sx)) *
                                    4,
                  4);
    }
  }
  std::free(pixels.rgba);
  pixels.rgba = out;
  pixels.width = width;
  pixels.height = height;
  return true;
}

bool orient(Pixels& pixels, int orientation, char* message,
            std::size_t message_size) {
  if (orientation <= 1 || orientation > 8) return true;
  const int width = pixels.width;
  const int height = pixels.height;
  const bool turned = orientation >= 5;
  return remap(
      pixels, turned ? height : width, turned ? width : height,
      [&](int x, int y, int& sx, int& sy) {
        source_of(orientation, width, height, x, y, sx, sy);
      },
      message, message_size);
}

int rotation_orientation(int degrees) {
  switch (degrees) {
    case 90:
      return 6;
    case 180:
      return 3;
    case 270:
      return 8;
    default:
      return 1;
  }
}

// The fitted image: its size before any crop, and the window of it kept.
struct Fitted {
  int scaled_width, scaled_height;  // the source resampled to this
  int x, y;  // where it lies in the result (contain), or the window (cover)
};

// The sides a width x height image is scaled to before contain pads it or
// cover cuts its window.
void scaled_sides(const ImageTransform& t, std::uint64_t width,
                  std::uint64_t height, std::uint64_t& sw, std::uint64_t& sh) {
  const std::uint64_t w = static_cast<std::uint64_t>(t.resize_width);
  const std::uint64_t h = static_cast<std::uint64_t>(t.resize_height);
  sw = w;
  sh = h;
  if (t.fit == Fit::kStretch) return;
  // The side that sets the scale: for contain the one whose ratio (target
  // over image) is smaller, for cover the larger; the other side rounds to
  // the nearest pixel.
  const bool width_limits = (w * height <= h * width) != (t.fit == Fit::kCover);
  if (width_limits) {
    sh = (height * w * 2 + width) / (width * 2);
  } else {
    sw = (width * h * 2 + height) / (height * 2);
  }
  if (sw == 0) sw = 1;
  if (sh == 0) sh = 1;
}

// Cover scales one side past its target by the image's ratio of sides;
// the resampler places its window exactly up to this side.
constexpr std::uint64_t kScaledSideLimit = std::uint64_t{1} << 22;

Fitted fit_size(const ImageTransform& t, std::uint64_t width,
                std::uint64_t height) {
  std::uint64_t sw = 0;
  std::uint64_t sh = 0;
  scaled_sides(t, width, height, sw, sh);
  const int scaled_width = static_cast<int>(sw);
  const int scaled_height = static_cast<int>(sh);
  if (t.fit == Fit::kContain) {
    return {scaled_width, scaled_height, (t.resize_width - scaled_width) / 2,
            (t.resize_height - scaled_height) / 2};
  }
  return {scaled_width, scaled_height, (scaled_width - t.resize_width) / 2,
          (scaled_height - t.resize_height) / 2};
}

// The resampler's work grows with the ratio of the sides: a side more
// than kShrinkFrom times its target is first averaged over whole blocks of
// pixels, weighted by alpha, down to about kShrinkFrom times the target.
constexpr int kShrinkFrom = 4;

bool shrink(Pixels& pixels, int width, int height, char* message,
            std::size_t message_size) {
  const int kx = pixels.width / (kShrinkFrom * width);
  const int ky = pixels.height / (kShrinkFrom * height);
  if (kx < 2 && ky < 2) return true;
  const int bx = kx < 2 ? 1 : kx;
  const int by = ky < 2 ? 1 : ky;
  const int out_width = (pixels.width + bx - 1) / bx;
  const int out_height = (pixels.height + by - 1) / by;
  auto* out = static_cast<unsigned char*>(
      std::malloc(static_cast<std::size_t>(out_width) *
                  static_cast<std::size_t>(out_height) * 4));
  if (out == nullptr) return out_of_memory(message, message_size);
  const auto in_width = static_cast<std::size_t>(pixels.width);
  for (int oy = 0; oy < out_height; ++oy) {
    for (int ox = 0; ox < out_width; ++ox) {
      std::uint64_t sum[4] = {};
      std::uint64_t count = 0;
      for (int y = oy * by; y < oy * by + by && y < pixels.height; ++y) {
        for (int x = ox * bx; x < ox * bx + bx && x < pixels.width; ++x) {
          const unsigned char* p =
              pixels.rgba + (static_cast<std::size_t>(y) * in_width +
                             static_cast<std::size_t>(x)) *
                                4;
          for (int c = 0; c < 3; ++c) sum[c] += std::uint64_t{p[c]} * p[3];
          sum[3] += p[3];
          ++count;
        }
      }
      unsigned char* q = out + (static_cast<std::size_t>(oy) *
                                    static_cast<std::size_t>(out_width) +
                                static_cast<std::size_t>(ox)) *
                                   4;
      for (int c = 0; c < 3; ++c) {
        q[c] = static_cast<unsigned char>(
            sum[3] == 0 ? 0 : (sum[c] + sum[3] / 2) / sum[3]);
      }
      q[3] = static_cast<unsigned char>((sum[3] + count / 2) / count);
    }
  }
  std::free(pixels.rgba);
  pixels.rgba = out;
  pixels.width = out_width;
  pixels.height = out_height;
  return true;
}

bool resize(Pixels& pixels, const ImageTransform& t, char* message,
            std::size_t message_size) {
  const Fitted f = fit_size(t, static_cast<std::uint64_t>(pixels.width),
                            static_cast<std::uint64_t>(pixels.height));
  if (!shrink(pixels, f.scaled_width, f.scaled_height, message, message_size))
    return false;
  // Stretch and contain make the whole scaled image; cover only the window
  // it keeps, however far the scaled image reaches past it.
  const bool cover = t.fit == Fit::kCover;
  const Resample r = {f.scaled_width,
                      f.scaled_height,
                      cover ? f.x : 0,
                      cover ? f.y : 0,
                      cover ? t.resize_width : f.scaled_width,
                      cover ? t.resize_height : f.scaled_height};
  auto* scaled = static_cast<unsigned char*>(
      std::malloc(static_cast<std::size_t>(r.width) *
                  static_cast<std::size_t>(r.height) * 4));
  if (scaled == nullptr) return out_of_memory(message, message_size);
  if (!resample_pixels(pixels, r, scaled)) {
    std::free(scaled);
    return out_of_memory(message, message_size);
  }
  std::free(pixels.rgba);
  pixels.rgba = scaled;
  pixels.width = r.width;
  pixels.height = r.height;
  if (t.fit != Fit::kContain) return true;
  // Contain pads with transparent pixels.
  const std::size_t count = static_cast<std::size_t>(t.resize_width) *
                            static_cast<std::size_t>(t.resize_height) * 4;
  auto* out = static_cast<unsigned char*>(std::calloc(count, 1));
  if (out == nullptr) return out_of_memory(message, message_size);
  for (int y = 0; y < r.height; ++y) {
    std::memcpy(out + (static_cast<std::size_t>(y + f.y) *
                           static_cast<std::size_t>(t.resize_width) +
                       static_cast<std::size_t>(f.x)) *
                          4,
                scaled + static_cast<std::size_t>(y) *
                             static_cast<std::size_t>(r.width) * 4,
                static_cast<std::size_t>(r.width) * 4);
  }
  std::free(pixels.rgba);
  pixels.rgba = out;
  pixels.width = t.resize_width;
  pixels.height = t.resize_height;
  return true;
}

}  // namespace

int jpeg_orientation(const unsigned char* bytes, std::size_t size) {
  std::size_t at = 2;
  while (at + 4 <= size && bytes[at] == 0xff) {
    const unsigned char marker = bytes[at + 1];
    // Start of scan or end of image: the APP segments come before.
    if (marker == 0xda || marker == 0xd9) break;
    const std::size_t length = read16(bytes + at + 2, false);
    if (length < 2 || at + 2 + length > size) break;
    const unsigned char* segment = bytes + at + 4;
    const std::size_t segment_size = length - 2;
    if (marker == 0xe1 && segment_size >= 6 &&
        std::memcmp(segment, "Exif\0\0", 6) == 0) {
      return tiff_orientation(segment + 6, segment_size - 6);
    }
    at += 2 + length;
  }
  return 1;
}

bool transformed_size(const ImageTransform& t, int orientation,
                      std::uint64_t width, std::uint64_t height,
                      std::uint64_t& out_width, std::uint64_t& out_height,
                      char* message, std::size_t message_size) {
  if (t.orient && orientation >= 5) {
    const std::uint64_t side = width;
    width = height;
    height = side;
  }
  if (t.crop) {
    const auto x = static_cast<std::uint64_t>(t.crop_x);
    const auto y = static_cast<std::uint64_t>(t.crop_y);
    const auto w = static_cast<std::uint64_t>(t.crop_width);
    const auto h = static_cast<std::uint64_t>(t.crop_height);
    if (x + w > width || y + h > height) {
      std::snprintf(message, message_size,
                    "the crop %d,%d,%d,%d does not lie within its %llu x %llu "
                    "pixels",
                    t.crop_x, t.crop_y, t.crop_width, t.crop_height,
                    static_cast<unsigned long long>(width),
                    static_cast<unsigned long long>(height));
      return false;
    }
    width = w;
    height = h;
  }
  if (t.rotate == 90 || t.rotate == 270) {
    const std::uint64_t side = width;
    width = height;
    height = side;
  }
  if (t.resize_width > 0) {
    std::uint64_t sw = 0;
    std::uint64_t sh = 0;
    scaled_sides(t, width, height, sw, sh);
    if (sw > kScaledSideLimit || sh > kScaledSideLimit) {
      std::snprintf(message, message_size,
                    "--fit cover scales its %llu x %llu pixels to %llu x %llu, "
                    "a side longer than %llu",
                    static_cast<unsigned long long>(width),
                    static_cast<unsigned long long>(height),
                    static_cast<unsigned long long>(sw),
                    static_cast<unsigned long long>(sh),
                    static_cast<unsigned long long>(kScaledSideLimit));
      return false;
    }
    width = static_cast<std::uint64_t>(t.resize_width);
    height = static_cast<std::uint64_t>(t.resize_height);
  }
  out_width = width;
  out_height = height;
  return true;
}

bool transforms_shrink(const ImageTransform& t) {
  return t.crop || t.resize_width > 0;
}

bool transforms_move(const ImageTransform& t) {
  return transforms_shrink(t) || t.rotate != 0 || t.flip != Flip::kNone;
}

bool transform_pixels(Pixels& pixels, const ImageTransform& t, int orientation,
                      char* message, std::size_t message_size) {
  if (t.orient && !orient(pixels, orientation, message, message_size))
    return false;
  if (t.crop) {
    const int x0 = t.crop_x;
    const int y0 = t.crop_y;
    if (!remap(
            pixels, t.crop_width, t.crop_height,
            [&](int x, int y, int& sx, int& sy) {
              sx = x0 + x;
              sy = y0 + y;
            },
            message, message_size)) {
      return false;
    }
  }
  if (!orient(pixels, rotation_orientation(t.rotate), message, message_size))
    return false;
  constexpr int kFlips[] = {1, 2, 4, 3};  // none, horizontal, vertical, both
  if (!orient(pixels, kFlips[static_cast<int>(t.flip)], message, message_size))
    return false;
  if (t.resize_width > 0) return resize(pixels, t, message, message_size);
  return true;
}

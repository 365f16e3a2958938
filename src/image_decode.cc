// SPDX-License-Identifier: MIT
// Decoding an image: the structure checks, the decoding library, and what
// the checks found the library leaves out put right after it; then the
// transforms, and the parts the image is cut into.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <stb_image.h>

#include "image.h"
#include "image_check.h"
#include "image_gif_frames.h"
#include "image_limits.h"
#include "image_stb.h"
#include "image_transform.h"

namespace {

// The decoding library's own bound on every allocation for one image: its
// largest buffers are the decoded pixels (up to 8 bytes a pixel for 16-bit
// RGBA), PNG's inflated rows, which it grows by doubling to twice that, and
// the concatenated compressed data, at most the file; and a MiB for its
// tables (a GIF decoder's record alone is about 34 KiB).
std::size_t decoder_memory(std::size_t width, std::size_t height,
                           std::size_t file_size) {
  return 16 * (width + 1) * height + file_size + 1024 * 1024;
}

// A PNG whose palette has fewer entries than its bit depth can index, with
// the palette filled up to all of them with one colour no entry has (the
// decoder's palette would hold whatever its memory held there), so that a
// pixel of that colour after decoding is one whose index is past the
// palette. The library does not read the chunk's checksum, checked already.
struct PaddedPalette {
  unsigned char* bytes;
  std::size_t size;
  unsigned char marker[3];
};

bool pad_palette(const unsigned char* bytes, std::size_t size,
                 const ImageFacts& facts, PaddedPalette& padded) {
  const unsigned char* entries = bytes + facts.palette_chunk + 8;
  const std::size_t length = 3 * std::size_t{facts.palette_entries};
  // At most 255 entries: one of the first 256 colours is free.
  for (std::uint32_t colour = 0;; ++colour) {
    padded.marker[0] = static_cast<unsigned char>(colour >> 16);
    padded.marker[1] = static_cast<unsigned char>(colour >> 8);
    padded.marker[2] = static_cast<unsigned char>(colour);
    bool used = false;
    for (std::size_t i = 0; i < length && !used; i += 3)
      used = std::memcmp(entries + i, padded.marker, 3) == 0;
    if (!used) break;
  }
  const std::size_t added =
      3 * std::size_t{facts.palette_slots - facts.palette_entries};
  padded.size = size + added;
  padded.bytes = static_cast<unsigned char*>(std::malloc(padded.size));
  if (padded.bytes == nullptr) return false;
  unsigned char* out = padded.bytes;
  const std::size_t head = facts.palette_chunk + 8 + length;
  std::memcpy(out, bytes, head);
  const std::size_t new_length = length + added;
  out[facts.palette_chunk] = static_cast<unsigned char>(new_length >> 24);
  out[facts.palette_chunk + 1] = static_cast<unsigned char>(new_length >> 16);
  out[facts.palette_chunk + 2] = static_cast<unsigned char>(new_length >> 8);
  out[facts.palette_chunk + 3] = static_cast<unsigned char>(new_length);
  for (std::size_t i = 0; i < added; i += 3)
    std::memcpy(out + head + i, padded.marker, 3);
  std::memcpy(out + head + added, bytes + head, size - head);
  return true;
}

// A BMP without a palette whose pixels start after a gap, copied without
// it, the offset in its file header made the end of its header.
unsigned char* close_bmp_gap(const unsigned char* bytes, std::size_t size,
                             const ImageFacts& facts, std::size_t& new_size) {
  new_size = size - (facts.bmp_pixels - facts.bmp_header_end);
  unsigned char* copy = static_cast<unsigned char*>(std::malloc(new_size));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, bytes, facts.bmp_header_end);
  std::memcpy(copy + facts.bmp_header_end, bytes + facts.bmp_pixels,
              size - facts.bmp_pixels);
  for (int i = 0; i < 4; ++i)
    copy[10 + i] = static_cast<unsigned char>(facts.bmp_header_end >> (8 * i));
  return copy;
}

// What the library gets wrong, put right in its pixels: a 32-bit BMP
// without bit fields has no alpha; a GIF is transparent outside its first
// image. False for a PNG pixel whose index is past its palette.
bool fix_pixels(const ImageFacts& facts, const PaddedPalette* padded,
                Pixels& pixels, char* message, std::size_t message_size) {
  if (!facts.opaque && !facts.gif && padded == nullptr) return true;
  const std::size_t width = static_cast<std::size_t>(pixels.width);
  const std::size_t height = static_cast<std::size_t>(pixels.height);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      unsigned char* p = pixels.rgba + 4 * (y * width + x);
      if (facts.opaque) p[3] = 255;
      if (facts.gif &&
          (x < facts.frame_x || x >= facts.frame_x + facts.frame_width ||
           y < facts.frame_y || y >= facts.frame_y + facts.frame_height)) {
        std::memset(p, 0, 4);
      }
      if (padded != nullptr && std::memcmp(p, padded->marker, 3) == 0) {
        std::snprintf(message, message_size,
                      "damaged PNG file: pixel %zu, %zu has a palette index "
                      "past the %u entries of its PLTE chunk",
                      x, y, facts.palette_entries);
        return false;
      }
    }
  }
  return true;
}

// Decodes a file the checks took, as the library decodes it.
bool decode_checked(const unsigned char* bytes, std::size_t size,
                    const char* format, const ImageOptions& options,
                    int orientation, const ImageFacts& facts, Pixels& pixels,
                    char* message, std::size_t message_size) {
  const int length = static_cast<int>(size);
  limit_decoder_memory(decoder_memory(0, 0, size));
  int width = 0;
  int height = 0;
  int channels = 0;
  if (stbi_info_from_memory(bytes, length, &width, &height, &channels) == 0) {
    std::snprintf(message, message_size, "damaged %s file: %s", format,
                  stbi_failure_reason());
    return false;
  }
  // The library gives a top-down BMP's height as it is stored, negative.
  if (facts.width != 0) {
    width = static_cast<int>(facts.width);
    height = static_cast<int>(facts.height);
  }
  if (!check_image_size(static_cast<std::uint64_t>(width),
                        static_cast<std::uint64_t>(height), orientation,
                        options, message, message_size)) {
    return false;
  }

  const std::size_t count =
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  limit_decoder_memory(decoder_memory(static_cast<std::size_t>(width),
                                      static_cast<std::size_t>(height), size));
  // The library's own buffer becomes the pixels: it allocates with
  // std::calloc, so the caller's std::free releases it.
  int decoded_width = 0;
  int decoded_height = 0;
  unsigned char* rgba = nullptr;
  const bool wide = stbi_is_16_bit_from_memory(bytes, length) != 0;
  if (wide) {
    rgba = reinterpret_cast<unsigned char*>(stbi_load_16_from_memory(
        bytes, length, &decoded_width, &decoded_height, &channels, 4));
  } else {
    rgba = stbi_load_from_memory(bytes, length, &decoded_width, &decoded_height,
                                 &channels, 4);
  }
  if (rgba != nullptr && (decoded_width != width || decoded_height != height)) {
    stbi_image_free(rgba);
    rgba = nullptr;
  }
  // Of 16-bit samples the high bytes, moved down in place: sample i lies
  // at bytes 2i and 2i + 1 (big-endian or not, read whole), at or past i.
  if (rgba != nullptr && wide) {
    for (std::size_t i = 0; i < count * 4; ++i) {
      std::uint16_t sample = 0;
      std::memcpy(&sample, rgba + 2 * i, 2);
      rgba[i] = static_cast<unsigned char>(sample >> 8);
    }
  }
  if (rgba == nullptr) {
    if (decoder_memory_exceeded()) {
      std::snprintf(message, message_size,
                    "damaged %s file: decoding it needs more memory than "
                    "%d x %d pixels call for",
                    format, width, height);
    } else {
      std::snprintf(message, message_size, "damaged %s file: %s", format,
                    stbi_failure_reason());
    }
    return false;
  }
  pixels.width = width;
  pixels.height = height;
  pixels.rgba = rgba;
  return true;
}

// Refuses, with a message, a file larger than any image taken.
bool check_file_size(std::size_t size, char* message,
                     std::size_t message_size) {
  if (size <= kImageFileLimit) return true;
  std::snprintf(message, message_size,
                "larger than %zu bytes, the most an image file may have",
                kImageFileLimit);
  return false;
}

}  // namespace

bool decode_image(const unsigned char* bytes, std::size_t size,
                  const ImageOptions& options, Pixels& pixels, int& orientation,
                  char* message, std::size_t message_size) {
  pixels = Pixels{};
  orientation = 1;
  const char* format = image_format(bytes, size);
  if (format == nullptr) {
    std::snprintf(message, message_size,
                  "not an image in a format taken (PNG, GIF, BMP, JPEG, PNM)");
    return false;
  }
  if (!check_file_size(size, message, message_size)) return false;
  if (std::strcmp(format, "PNM") == 0) {
    return decode_pnm(bytes, size, options, pixels, message, message_size);
  }
  ImageFacts facts;
  if (!check_image_structure(bytes, size, options, facts, message,
                             message_size)) {
    return false;
  }
  if (std::strcmp(format, "JPEG") == 0)
    orientation = jpeg_orientation(bytes, size);
  PaddedPalette padded{};
  if (facts.palette_slots != 0) {
    if (!pad_palette(bytes, size, facts, padded)) {
      std::snprintf(message, message_size, "out of memory");
      return false;
    }
    bytes = padded.bytes;
    size = padded.size;
  } else if (facts.bmp_pixels != 0) {
    padded.bytes = close_bmp_gap(bytes, size, facts, padded.size);
    if (padded.bytes == nullptr) {
      std::snprintf(message, message_size, "out of memory");
      return false;
    }
    bytes = padded.bytes;
    size = padded.size;
  }
  const bool decoded =
      decode_checked(bytes, size, format, options, orientation, facts, pixels,
                     message, message_size) &&
      fix_pixels(facts, facts.palette_slots != 0 ? &padded : nullptr, pixels,
                 message, message_size);
  std::free(padded.bytes);
  if (!decoded) {
    std::free(pixels.rgba);
    pixels.rgba = nullptr;
  }
  return decoded;
}

namespace {

// --frames: every frame of a GIF composited, each transformed alone, then
// stacked top to bottom for lay_out_part().
bool prepare_frames(const unsigned char* bytes, std::size_t size,
                    const ImageOptions& options, PreparedImage& image,
                    char* message, std::size_t message_size) {
  const char* format = image_format(bytes, size);
  if (format == nullptr || std::strcmp(format, "GIF") != 0) {
    std::snprintf(message, message_size,
                  "--frames is for GIF files, and this is %s",
                  format != nullptr ? format : "no image in a format taken");
    return false;
  }
  if (!check_file_size(size, message, message_size)) return false;
  std::vector<GifFrame> frames;
  ImageFacts facts;
  if (!check_image_structure(bytes, size, options, facts, message,
                             message_size) ||
      !find_gif_frames(bytes, size, frames, message, message_size)) {
    return false;
  }
  // The screen's sides, which the header check has seen to be there.
  const std::uint64_t width = bytes[6] | bytes[7] << 8;
  const std::uint64_t height = bytes[8] | bytes[9] << 8;
  if (!check_image_size(width, height, 1, options, message, message_size))
    return false;
  const std::uint64_t count = frames.size();
  if (count * width * height > kSourcePixelLimit) {
    std::snprintf(message, message_size,
                  "%llu frames of %llu x %llu pixels, more than the %llu "
                  "pixels an image may have",
                  static_cast<unsigned long long>(count),
                  static_cast<unsigned long long>(width),
                  static_cast<unsigned long long>(height),
                  static_cast<unsigned long long>(kSourcePixelLimit));
    return false;
  }
  const std::size_t frame_bytes = static_cast<std::size_t>(width * height * 4);
  // Every byte of every frame is written by the decoding.
  auto* screens =
      static_cast<unsigned char*>(std::malloc(frame_bytes * frames.size()));
  if (screens == nullptr) {
    std::snprintf(message, message_size, "out of memory");
    return false;
  }
  if (!decode_gif_frames(bytes, frames, screens, message, message_size)) {
    std::free(screens);
    return false;
  }
  for (const GifFrame& frame : frames) image.delays.push_back(frame.delay);
  image.plan.kind = PartKind::kFrames;
  image.plan.count = static_cast<int>(frames.size());
  // The frames as decoded, one under another, are the parts unless a
  // transform moves their pixels.
  std::uint64_t out_width = width;
  std::uint64_t out_height = height;
  unsigned char* stacked = screens;
  if (transforms_move(options.transform)) {
    transformed_size(options.transform, 1, width, height, out_width, out_height,
                     message, message_size);
    const std::size_t out_bytes =
        static_cast<std::size_t>(out_width * out_height * 4);
    stacked =
        static_cast<unsigned char*>(std::malloc(out_bytes * frames.size()));
    if (stacked == nullptr) {
      std::free(screens);
      std::snprintf(message, message_size, "out of memory");
      return false;
    }
    for (std::size_t n = 0; n < frames.size(); ++n) {
      Pixels frame{static_cast<int>(width), static_cast<int>(height),
                   static_cast<unsigned char*>(std::malloc(frame_bytes))};
      if (frame.rgba == nullptr) {
        std::free(stacked);
        std::free(screens);
        std::snprintf(message, message_size, "out of memory");
        return false;
      }
      std::memcpy(frame.rgba, screens + n * frame_bytes, frame_bytes);
      if (!transform_pixels(frame, options.transform, 1, message,
                            message_size)) {
        std::free(frame.rgba);
        std::free(stacked);
        std::free(screens);
        return false;
      }
      std::memcpy(stacked + n * out_bytes, frame.rgba, out_bytes);
      std::free(frame.rgba);
    }
    std::free(screens);
  }
  image.pixels = {static_cast<int>(out_width),
                  static_cast<int>(out_height * frames.size()), stacked};
  image.plan.width = image.pixels.width;
  image.plan.height = image.pixels.height;
  image.plan.part_width = static_cast<int>(out_width);
  image.plan.part_height = static_cast<int>(out_height);
  return true;
}

// One bitmap of `pixels`, compressed when the options say.
bool lay_out_one(const Pixels& pixels, const ImageOptions& options,
                 Bitmap& bitmap, char* message, std::size_t message_size) {
  return options.compression == Compression::kNone
             ? lay_out_pixels(pixels, options, bitmap, message, message_size)
             : lay_out_compressed(pixels, options, bitmap, message,
                                  message_size);
}

}  // namespace

bool prepare_image(const unsigned char* bytes, std::size_t size,
                   const ImageOptions& options, PreparedImage& image,
                   char* message, std::size_t message_size) {
  if (options.parts.kind == PartKind::kFrames)
    return prepare_frames(bytes, size, options, image, message, message_size);
  int orientation = 1;
  if (!decode_image(bytes, size, options, image.pixels, orientation, message,
                    message_size)) {
    return false;
  }
  if (orientation != 1 && !options.transform.orient) {
    image.warning = "its EXIF orientation (" + std::to_string(orientation) +
                    ") is not applied; --orient applies it";
  }
  if (!transform_pixels(image.pixels, options.transform, orientation, message,
                        message_size) ||
      !plan_parts(options, static_cast<std::uint64_t>(image.pixels.width),
                  static_cast<std::uint64_t>(image.pixels.height), image.plan,
                  message, message_size)) {
    std::free(image.pixels.rgba);
    image.pixels.rgba = nullptr;
    return false;
  }
  return true;
}

bool lay_out_part(const PreparedImage& image, int index,
                  const ImageOptions& options, Bitmap& bitmap, char* message,
                  std::size_t message_size) {
  if (image.plan.kind == PartKind::kWhole)
    return lay_out_one(image.pixels, options, bitmap, message, message_size);
  const PartRect rect = part_rect(image.plan, index);
  const auto row_bytes = static_cast<std::size_t>(rect.width) * 4;
  Pixels part{rect.width, rect.height,
              static_cast<unsigned char*>(std::malloc(
                  row_bytes * static_cast<std::size_t>(rect.height)))};
  if (part.rgba == nullptr) {
    std::snprintf(message, message_size, "out of memory");
    return false;
  }
  const auto stride = static_cast<std::size_t>(image.pixels.width) * 4;
  for (int y = 0; y < rect.height; ++y) {
    std::memcpy(part.rgba + static_cast<std::size_t>(y) * row_bytes,
                image.pixels.rgba +
                    static_cast<std::size_t>(rect.y + y) * stride +
                    static_cast<std::size_t>(rect.x) * 4,
                row_bytes);
  }
  const bool laid_out =
      lay_out_one(part, options, bitmap, message, message_size);
  std::free(part.rgba);
  return laid_out;
}

bool convert_image(const unsigned char* bytes, std::size_t size,
                   const ImageOptions& options, Bitmap& bitmap,
                   std::string& warning, char* message,
                   std::size_t message_size) {
  PreparedImage image;
  if (!prepare_image(bytes, size, options, image, message, message_size))
    return false;
  warning = image.warning;
  const bool laid_out =
      image.plan.count == 1 &&
      lay_out_part(image, 0, options, bitmap, message, message_size);
  if (image.plan.count != 1) {
    std::snprintf(message, message_size, "it gives %d bitmaps, not one",
                  image.plan.count);
  }
  std::free(image.pixels.rgba);
  return laid_out;
}

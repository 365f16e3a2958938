// SPDX-License-Identifier: MIT

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <stb_image.h>

#include "image.h"
#include "image_gif_frames.h"
#include "image_stb.h"
#include "image_transform.h"

namespace {

bool starts_with(const unsigned char* bytes, std::size_t size,
                 const char* signature, std::size_t length) {
  return size >= length && std::memcmp(bytes, signature, length) == 0;
}

// The decoding library's own bound on every allocation for one image: its
// largest buffers are the decoded pixels (up to 8 bytes a pixel for 16-bit
// RGBA), PNG's inflated rows, which it grows by doubling to twice that, and
// the concatenated compressed data, at most the file; and a MiB for its
// tables (a GIF decoder's record alone is about 34 KiB).
std::size_t decoder_memory(std::size_t width, std::size_t height,
                           std::size_t file_size) {
  return 16 * (width + 1) * height + file_size + 1024 * 1024;
}

}  // namespace

const char* image_format(const unsigned char* bytes, std::size_t size) {
  if (starts_with(bytes, size, "\x89PNG\r\n\x1a\n", 8)) return "PNG";
  if (starts_with(bytes, size, "GIF87a", 6) ||
      starts_with(bytes, size, "GIF89a", 6)) {
    return "GIF";
  }
  if (starts_with(bytes, size, "\xff\xd8\xff", 3)) return "JPEG";
  // "BM" and "P1" to "P6" are also widths that a bitmap file may have
  // (16973, 20529 to 20534): a BMP needs one of the header sizes BMP files
  // have after its file header, a netpbm file white space and then a
  // number, a comment or more white space after its magic.
  if (starts_with(bytes, size, "BM", 2) && size >= 18) {
    const std::uint32_t header_size =
        static_cast<std::uint32_t>(bytes[14]) |
        static_cast<std::uint32_t>(bytes[15]) << 8 |
        static_cast<std::uint32_t>(bytes[16]) << 16 |
        static_cast<std::uint32_t>(bytes[17]) << 24;
    constexpr std::uint32_t kHeaderSizes[] = {12, 40, 52, 56, 64, 108, 124};
    for (std::uint32_t known : kHeaderSizes) {
      if (header_size == known) return "BMP";
    }
    return nullptr;
  }
  const auto is_space = [](unsigned char c) {
    return c != '\0' && std::strchr(" \t\n\r\v\f", c) != nullptr;
  };
  if (size >= 4 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6' &&
      is_space(bytes[2]) &&
      ((bytes[3] >= '0' && bytes[3] <= '9') || bytes[3] == '#' ||
       is_space(bytes[3]))) {
    return "PNM";
  }
  return nullptr;
}

bool decode_image(const unsigned char* bytes, std::size_t size,
                  const ImageOptions& options, Pixels& pixels, int& orientation,
                  char* message, std::size_t message_size) {
  orientation = 1;
  const char* format = image_format(bytes, size);
  if (format == nullptr) {
    std::snprintf(message, message_size,
                  "not an image in a format taken (PNG, GIF, BMP, JPEG, PNM)");
    return false;
  }
  if (size > kImageFileLimit) {
    std::snprintf(message, message_size,
                  "larger than %zu bytes, the most an image file may have",
                  kImageFileLimit);
    return false;
  }
  if (std::strcmp(format, "PNM") == 0) {
    return decode_pnm(bytes, size, options, pixels, message, message_size);
  }
  if (!check_image_structure(bytes, size, options, message, message_size))
    return false;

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
  if (std::strcmp(format, "JPEG") == 0)
    orientation = jpeg_orientation(bytes, size);
  if (!check_image_size(static_cast<std::uint64_t>(width),
                        static_cast<std::uint64_t>(height), orientation,
                        options, message, message_size)) {
    return false;
  }

  const std::size_t count =
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  unsigned char* rgba = static_cast<unsigned char*>(std::malloc(count * 4));
  if (rgba == nullptr) {
    std::snprintf(message, message_size, "out of memory");
    return false;
  }
  limit_decoder_memory(decoder_memory(static_cast<std::size_t>(width),
                                      static_cast<std::size_t>(height), size));
  int decoded_width = 0;
  int decoded_height = 0;
  bool decoded = false;
  if (stbi_is_16_bit_from_memory(bytes, length) != 0) {
    stbi_us* samples = stbi_load_16_from_memory(bytes, length, &decoded_width,
                                                &decoded_height, &channels, 4);
    if (samples != nullptr && decoded_width == width &&
        decoded_height == height) {
      for (std::size_t i = 0; i < count * 4; ++i) {
        rgba[i] = static_cast<unsigned char>(samples[i] >> 8);
      }
      decoded = true;
    }
    stbi_image_free(samples);
  } else {
    stbi_uc* samples = stbi_load_from_memory(bytes, length, &decoded_width,
                                             &decoded_height, &channels, 4);
    if (samples != nullptr && decoded_width == width &&
        decoded_height == height) {
      std::memcpy(rgba, samples, count * 4);
      decoded = true;
    }
    stbi_image_free(samples);
  }
  if (!decoded) {
    std::free(rgba);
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
  if (size > kImageFileLimit) {
    std::snprintf(message, message_size,
                  "larger than %zu bytes, the most an image file may have",
                  kImageFileLimit);
    return false;
  }
  std::vector<GifFrame> frames;
  if (!check_image_structure(bytes, size, options, message, message_size) ||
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
  std::vector<unsigned char> screens(frame_bytes * frames.size());
  if (!decode_gif_frames(bytes, frames, screens.data(), message,
                         message_size)) {
    return false;
  }
  std::uint64_t out_width = 0;
  std::uint64_t out_height = 0;
  transformed_size(options.transform, 1, width, height, out_width, out_height,
                   message, message_size);
  const std::size_t out_bytes =
      static_cast<std::size_t>(out_width * out_height * 4);
  auto* stacked =
      static_cast<unsigned char*>(std::malloc(out_bytes * frames.size()));
  if (stacked == nullptr) {
    std::snprintf(message, message_size, "out of memory");
    return false;
  }
  for (std::size_t n = 0; n < frames.size(); ++n) {
    Pixels frame{static_cast<int>(width), static_cast<int>(height),
                 static_cast<unsigned char*>(std::malloc(frame_bytes))};
    if (frame.rgba == nullptr) {
      std::free(stacked);
      std::snprintf(message, message_size, "out of memory");
      return false;
    }
    std::memcpy(frame.rgba, screens.data() + n * frame_bytes, frame_bytes);
    if (!transform_pixels(frame, options.transform, 1, message, message_size)) {
      std::free(frame.rgba);
      std::free(stacked);
      return false;
    }
    std::memcpy(stacked + n * out_bytes, frame.rgba, out_bytes);
    std::free(frame.rgba);
    image.delays.push_back(frames[n].delay);
  }
  image.pixels = {static_cast<int>(out_width),
                  static_cast<int>(out_height * frames.size()), stacked};
  image.plan.kind = PartKind::kFrames;
  image.plan.count = static_cast<int>(frames.size());
  image.plan.width = image.pixels.width;
  image.plan.height = image.pixels.height;
  image.plan.part_width = static_cast<int>(out_width);
  image.plan.part_height = static_cast<int>(out_height);
  return true;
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
    return lay_out_pixels(image.pixels, options, bitmap, message, message_size);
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
      lay_out_pixels(part, options, bitmap, message, message_size);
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

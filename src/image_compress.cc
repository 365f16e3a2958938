// SPDX-License-Identifier: MIT
// The pixel data of an image stored compressed in a bitmap.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image.h"

std::uint64_t pixel_data_limit(const ImageOptions& options) {
  return options.compression == Compression::kNone
             ? static_cast<std::uint64_t>(kDataLimit)
             : kCompressedRawLimit;
}

bool lay_out_compressed(const Pixels& pixels, const ImageOptions& options,
                        Bitmap& bitmap, char* message,
                        std::size_t message_size) {
  const std::size_t raw_size = static_cast<std::size_t>(
      layout_size(options.layout, static_cast<std::uint64_t>(pixels.width),
                  static_cast<std::uint64_t>(pixels.height)));
  // One pixel's bytes, or 1 for the layouts that pack several in a byte.
  const std::size_t block =
      static_cast<std::size_t>(layout_size(options.layout, 1, 1));
  std::vector<unsigned char> raw(raw_size);
  lay_out_pixel_data(pixels, options, raw.data());
  std::vector<unsigned char> container;
  if (!compress(options.compression, raw.data(), raw.size(), block,
                container)) {
    std::snprintf(message, message_size,
                  "%zu bytes of pixel data in %s cannot be compressed in "
                  "blocks of %zu",
                  raw_size, layout_name(options.layout), block);
    return false;
  }
  const char* method = compression_name(options.compression);
  if (container.size() > static_cast<std::size_t>(kDataLimit)) {
    std::snprintf(message, message_size,
                  "%zu bytes of pixel data in %s are %zu bytes compressed "
                  "with %s, more than the %d bytes a bitmap holds",
                  raw_size, layout_name(options.layout), container.size(),
                  method, kDataLimit);
    return false;
  }
  if (container.size() > raw_size && !options.compress_always) {
    std::snprintf(message, message_size,
                  "%zu bytes of pixel data in %s are %zu bytes compressed "
                  "with %s, more than raw (--compress-always stores them so)",
                  raw_size, layout_name(options.layout), container.size(),
                  method);
    return false;
  }
  bitmap.width = static_cast<std::uint16_t>(pixels.width);
  bitmap.height = static_cast<std::uint16_t>(pixels.height);
  bitmap.size = static_cast<std::uint16_t>(container.size());
  std::memcpy(bitmap.data, container.data(), container.size());
  return true;
}

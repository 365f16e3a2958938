// SPDX-License-Identifier: MIT
// The pixel data of an image stored compressed in a bitmap.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <vornix_lz4.h>
#include <vornix_rle.h>

#include "image.h"
#include "layout_table.h"

// Lays an image out as raw pixel data, compresses what follows the palette and stores the palette
// and the container in a Bitmap; unpack_pixel_data() goes the other way, into a raw buffer. Both
// directions take the palette's length and the block size from the layout through palette_size()
// and compression_block(), so a change to either helper changes how stored data is read back. Raw
// size has a limit of its own when compressing, because kDataLimit then applies to the stored
// size.
std::uint64_t pixel_data_limit(const ImageOptions& options) {
  return options.compression == Compression::kNone
             ? static_cast<std::uint64_t>(kDataLimit)
             : kCompressedRawLimit;
}

// The division rounds down: 16 bits give 2 and 24 give 3. Below 8 bits it would give 0, so 1 is
// returned.
std::size_t compression_block(Layout layout) {
  const LayoutRow& row = layout_row(layout.id);
  return row.bits >= 8 ? static_cast<std::size_t>(row.bits) / 8 : 1;
}

std::size_t palette_size(Layout layout) {
  return static_cast<std::size_t>(palette_entries(layout_row(layout.id))) *
         static_cast<std::size_t>(palette_entry_bytes(layout.palette));
}

// The bitmap is written only after every check has passed, so a refusal leaves it as it was.
bool lay_out_compressed(const Pixels& pixels, const ImageOptions& options,
                        Bitmap& bitmap, char* message,
                        std::size_t message_size) {
  const std::size_t raw_size = static_cast<std::size_t>(
      layout_size(options.layout, static_cast<std::uint64_t>(pixels.width),
                  static_cast<std::uint64_t>(pixels.height)));
  std::vector<unsigned char> raw(raw_size);
  if (!lay_out_pixel_data(pixels, options, raw.data(), message, message_size)) {
    return false;
  }
  // An index layout's palette stays as it is, before the container.
  const std::size_t prefix = palette_size(options.layout);
  const std::size_t block = compression_block(options.layout);
  const char* layout = layout_name(options.layout);
  std::vector<unsigned char> container;
  if (!compress(options.compression, raw.data() + prefix, raw_size - prefix,
                block, container)) {
    std::snprintf(message, message_size,
                  "%zu bytes of pixel data in %s cannot be compressed in "
                  "blocks of %zu",
                  raw_size - prefix, layout, block);
    return false;
  }
  const char* method = compression_name(options.compression);
  const std::size_t stored = prefix + container.size();
  // The stored size counts the palette too. This test must come before the cast to 16 bits and the
  // copies into bitmap.data, which check nothing themselves.
  if (stored > static_cast<std::size_t>(kDataLimit)) {
    std::snprintf(message, message_size,
                  "%zu bytes of pixel data in %s are %zu bytes compressed "
                  "with %s, more than the %d bytes a bitmap holds",
                  raw_size, layout, stored, method, kDataLimit);
    return false;
  }
  // Equal size is accepted: with 1000 raw bytes, 1000 stored pass and 1001 need compress_always.
  if (stored > raw_size && !options.compress_always) {
    std::snprintf(message, message_size,
                  "%zu bytes of pixel data in %s are %zu bytes compressed "
                  "with %s, more than raw (--compress-always stores them so)",
                  raw_size, layout, stored, method);
    return false;
  }
  bitmap.width = static_cast<std::uint16_t>(pixels.width);
  bitmap.height = static_cast<std::uint16_t>(pixels.height);
  bitmap.size = static_cast<std::uint16_t>(stored);
  std::memcpy(bitmap.data, raw.data(), prefix);
  std::memcpy(bitmap.data + prefix, container.data(), container.size());
  return true;
}

// On false, raw may already be resized and partly filled, so its content must not be used.
bool unpack_pixel_data(const unsigned char* data, std::size_t size,
                       Layout layout, Compression compression,
                       std::uint64_t width, std::uint64_t height,
                       std::vector<unsigned char>& raw) {
  raw.assign(static_cast<std::size_t>(layout_size(layout, width, height)), 0);
  if (compression == Compression::kNone) {
    if (size != raw.size()) return false;
    std::memcpy(raw.data(), data, size);
    return true;
  }
  const std::size_t prefix = palette_size(layout);
  // Both subtractions of prefix below are unsigned and would wrap to a huge length if either size
  // were smaller.
  if (size < prefix || raw.size() < prefix) return false;
  std::memcpy(raw.data(), data, prefix);
  const unsigned char* container = data + prefix;
  unsigned char* out = raw.data() + prefix;
  const std::size_t capacity = raw.size() - prefix;
  // The decoders that ship for the firmware, so that what they give is
  // what is read back.
  const std::size_t written =
      compression == Compression::kRle
          ? vornix_rle_unpack(container, size - prefix, out, capacity,
                              compression_block(layout))
          : vornix_lz4_unpack(container, size - prefix, out, capacity);
  // A container must fill everything after the palette: 100 raw bytes with a 16-byte palette need
  // exactly 84.
  return written == capacity;
}

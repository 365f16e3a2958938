// SPDX-License-Identifier: MIT

#include "image_limits.h"

#include <cstdio>

// Works out how much compressed data and how many blocks a PNG may have from the size of its rows,
// and refuses bitmaps whose sides or byte count are too large, with the reason in the caller's
// message buffer.
std::uint64_t png_data_limit(std::uint64_t raw_bytes) {
  return raw_bytes + raw_bytes / 8 + 65536;
}

// For 100 rows of 320 bytes: 100 + 32000 / 32 + 4096 = 5196 blocks.
std::uint64_t png_block_limit(std::uint64_t raw_bytes, std::uint64_t rows) {
  return rows + raw_bytes / 32 + 4096;
}

bool check_bitmap_size(std::uint64_t width, std::uint64_t height,
                       const char* what, Layout layout,
                       std::uint64_t data_limit, char* message,
                       std::size_t message_size) {
  // The sides come first, so that layout_size() multiplies only values its 64 bits can hold.
  if (width > kImageSideLimit || height > kImageSideLimit) {
    std::snprintf(message, message_size,
                  "%s%llu x %llu pixels: a bitmap's width and height are at "
                  "most %llu",
                  what, static_cast<unsigned long long>(width),
                  static_cast<unsigned long long>(height),
                  static_cast<unsigned long long>(kImageSideLimit));
    return false;
  }
  std::uint64_t size = layout_size(layout, width, height);
  if (size > data_limit) {
    std::snprintf(
        message, message_size,
        "%s%llu x %llu pixels are %llu bytes in %s, more than the %llu "
        "bytes %s",
        what, static_cast<unsigned long long>(width),
        static_cast<unsigned long long>(height),
        static_cast<unsigned long long>(size), layout_name(layout),
        static_cast<unsigned long long>(data_limit),
        data_limit == kDataLimit ? "a bitmap holds" : "taken for compression");
    return false;
  }
  return true;
}

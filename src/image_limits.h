// SPDX-License-Identifier: MIT
// The limits every image is held to, whatever its format: the size of the
// file, the sides and pixel data a bitmap can hold, and the work a decoder
// may do for each pixel.
#ifndef VORNIX_IMAGE_LIMITS_H_
#define VORNIX_IMAGE_LIMITS_H_

#include <cstddef>
#include <cstdint>

#include "image.h"

// The largest input file taken, in bytes; a bitmap's pixels never need more.
inline constexpr std::size_t kImageFileLimit = 16 * 1024 * 1024;

// The largest side the bitmap header's 16-bit fields can give.
inline constexpr std::uint64_t kImageSideLimit = 65535;

// GIF: the LZW codes of the first image, and the pixels they decode to, at
// most twice its pixels plus one code table's worth (4096).
inline constexpr std::uint64_t kGifWorkPerPixel = 2;
inline constexpr std::uint64_t kGifWorkSlack = 4096;

// JPEG: at most this many scans for each component of the frame.
inline constexpr std::size_t kJpegScansPerComponent = 100;

// PNG: the compressed data of the IDAT chunks, at most the bytes of the
// image's filtered rows plus an eighth, plus 64 KiB; no encoder needs more,
// and the decoder's work follows it.
std::uint64_t png_data_limit(std::uint64_t raw_bytes);

// PNG: the deflate blocks with Huffman codes, for each of which the decoder
// builds its tables anew: at most one a row, one for every 32 bytes of the
// filtered rows, and 4096 more.
std::uint64_t png_block_limit(std::uint64_t raw_bytes, std::uint64_t rows);

// Refuses, with a message that starts with `what` ("" for the whole image,
// "a cell of ", ...), a bitmap of width x height pixels whose sides do not
// fit its header or whose pixel data in `layout` are more than `data_limit`
// bytes (pixel_data_limit()).
bool check_bitmap_size(std::uint64_t width, std::uint64_t height,
                       const char* what, Layout layout,
                       std::uint64_t data_limit, char* message,
                       std::size_t message_size);

#endif  // VORNIX_IMAGE_LIMITS_H_

// SPDX-License-Identifier: MIT
// Compression of a bitmap's pixel data, so that it takes less flash: RLE in
// blocks of one pixel's bytes, or the LZ4 block format, held in a container
// that LVGL 9 reads as a compressed image. The shipped decoders,
// include/vornix_rle.h and include/vornix_lz4.h, undo it.
#ifndef VORNIX_ENCODE_H_
#define VORNIX_ENCODE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

// The values are those of the container's method field (LVGL's
// lv_image_compress_t).
enum class Compression { kNone = 0, kRle = 1, kLz4 = 2 };

// The container: the method, the stream's length and the raw data's length,
// each 32-bit little-endian, then the stream.
inline constexpr std::size_t kContainerHeaderSize = 12;

// The method called `name` ("rle", "lz4"); false for any other.
bool parse_compression(const char* name, Compression& compression);
const char* compression_name(Compression compression);

// Appends to `out` the RLE stream of `size` bytes, taken in blocks of `block`
// bytes (1 to 127; `size` a multiple of it): a control byte with its top bit
// set is followed by (control & 0x7f) blocks as they are, any other by one
// block that stands for `control` equal blocks. Counts are 1 to 127.
void encode_rle(const unsigned char* in, std::size_t size, std::size_t block,
                std::vector<unsigned char>& out);

// Appends to `out` the LZ4 block (no frame) of `size` bytes: the last five
// bytes are literals and no match starts in the last twelve, so that every
// LZ4 decoder takes it.
void encode_lz4(const unsigned char* in, std::size_t size,
                std::vector<unsigned char>& out);

// Replaces `out` with the container of `size` bytes compressed by `method`
// (kRle or kLz4; RLE in blocks of `block` bytes). False, with `out` empty,
// when RLE's `size` is not a whole number of blocks or `size` does not fit
// the container's 32-bit lengths.
bool compress(Compression method, const unsigned char* in, std::size_t size,
              std::size_t block, std::vector<unsigned char>& out);

#endif  // VORNIX_ENCODE_H_

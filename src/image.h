// SPDX-License-Identifier: MIT
// Images (PNG, GIF, BMP, JPEG, PNM) turned into bitmap records in the pixel
// layouts that displays take. Nothing here prints or exits: every refusal
// comes back as one line of text for the caller to put after the file name.
#ifndef VORNIX_IMAGE_H_
#define VORNIX_IMAGE_H_

#include <cstddef>
#include <cstdint>

#include "bitmap.h"
#include "encode.h"

enum class Layout {
  kMono,       // 1 bit a pixel, leftmost pixel in the most significant bit
  kMonoLsb,    // 1 bit a pixel, leftmost pixel in the least significant bit
  kMonoPages,  // pages of 8 rows, one byte a column, top row in bit 0
  kGray8,      // one byte a pixel: the luminance
  kRgb565,     // two bytes a pixel, little-endian
  kRgb565Be,   // two bytes a pixel, big-endian
  kRgb888,     // R, G, B
  kRgba8888,   // R, G, B, A, not composited
};

struct ImageOptions {
  Layout layout = Layout::kMono;
  // In the mono layouts an opaque pixel whose luminance is below this
  // (0 to 256) is ink.
  int threshold = 128;
  bool invert = false;  // the mono layouts' bits flipped
  unsigned char background[3] = {255, 255, 255};  // R, G, B under alpha
  // The pixel data stored compressed, in its container (encode.h); a
  // container larger than the raw data only when `compress_always`.
  Compression compression = Compression::kNone;
  bool compress_always = false;
};

// The largest input file taken, in bytes; a bitmap's pixels never need more.
inline constexpr std::size_t kImageFileLimit = 16 * 1024 * 1024;
// The most pixel data, in bytes, taken for compression: 2048 x 2048 pixels
// in RGB565. Nothing larger fits a bitmap once compressed, but for data
// of one colour alone.
inline constexpr std::uint64_t kCompressedRawLimit = 8 * 1024 * 1024;

// The most pixel data, in bytes, `options` take: kDataLimit, or
// kCompressedRawLimit when they compress.
std::uint64_t pixel_data_limit(const ImageOptions& options);

// A threshold as typed: a whole number from 0 to 256.
bool parse_threshold(const char* text, int& threshold);
// A background as typed: RRGGBB in hexadecimal, with or without a '#'.
bool parse_background(const char* text, unsigned char* rgb);

// Whether `name` ends in the extension of an image taken (.png, .gif,
// .bmp, .jpg, .jpeg, .pbm, .pgm, .ppm, .pnm, in any case).
bool is_image_name(const char* name);

// Reads the whole file `name` into `bytes` (allocated with std::malloc, the
// caller frees it), up to one byte past kImageFileLimit, so that a larger
// file shows. False with the system's reason in `message`.
bool read_image_file(const char* name, unsigned char*& bytes, std::size_t& size,
                     char* message, std::size_t message_size);

// The layout called `name` ("mono", "rgb565", ...); false for any other.
bool parse_layout(const char* name, Layout& layout);
const char* layout_name(Layout layout);

// The bytes of pixel data `layout` needs for a width x height image.
std::uint64_t layout_size(Layout layout, std::uint64_t width,
                          std::uint64_t height);

// An image decoded to 8-bit R, G, B, A per pixel, rows top to bottom.
struct Pixels {
  int width;
  int height;
  unsigned char* rgba;  // width * height * 4 bytes
};

// The file's format by its first bytes, or null for none of those taken.
const char* image_format(const unsigned char* bytes, std::size_t size);

// Decodes the image in `bytes` for `layout`: checks its size against
// `data_limit` (pixel_data_limit()) before any pixel is decoded, then fills
// `pixels` (its buffer allocated with std::malloc, the caller frees it).
// Returns false with a message in `message` when the image is refused or
// broken.
bool decode_image(const unsigned char* bytes, std::size_t size, Layout layout,
                  std::uint64_t data_limit, Pixels& pixels, char* message,
                  std::size_t message_size);

// The netpbm formats P1 to P6, as decode_image() but for these alone.
bool decode_pnm(const unsigned char* bytes, std::size_t size, Layout layout,
                std::uint64_t data_limit, Pixels& pixels, char* message,
                std::size_t message_size);

// Checks the structure around what the decoding library reads, which takes
// truncated and damaged files without a word: the chunks and checksums of a
// PNG, the blocks of a GIF up to its first image, the pixel array of a BMP,
// the end marker of a JPEG. False with a message for a broken file.
// A PNG's or BMP's sides are checked against `layout` here too, since the
// library takes them for damage when they are very large.
bool check_image_structure(const unsigned char* bytes, std::size_t size,
                           Layout layout, std::uint64_t data_limit,
                           char* message, std::size_t message_size);

// Refuses, with a message, an image whose sides do not fit a bitmap or whose
// pixel data in `layout` are more than `data_limit` bytes.
bool check_image_size(std::uint64_t width, std::uint64_t height, Layout layout,
                      std::uint64_t data_limit, char* message,
                      std::size_t message_size);

// Writes the pixel data of `pixels` in the options' layout to `out`, which
// holds layout_size() bytes for them.
void lay_out_pixel_data(const Pixels& pixels, const ImageOptions& options,
                        unsigned char* out);

// Fills `bitmap` with the header's width and height and the pixel data of
// `pixels` in the options' layout; the size was checked by decode_image().
void lay_out_pixels(const Pixels& pixels, const ImageOptions& options,
                    Bitmap& bitmap);

// Fills `bitmap` as lay_out_pixels() does, but with the pixel data
// compressed as the options say, in blocks of one pixel's bytes. False with
// a message when the container does not fit a bitmap, or is larger than the
// raw data and the options do not ask to store it all the same.
bool lay_out_compressed(const Pixels& pixels, const ImageOptions& options,
                        Bitmap& bitmap, char* message,
                        std::size_t message_size);

// The whole conversion of the image file held in `bytes`; false with a
// message, and `bitmap` undefined, when the image is refused.
bool convert_image(const unsigned char* bytes, std::size_t size,
                   const ImageOptions& options, Bitmap& bitmap, char* message,
                   std::size_t message_size);

#endif  // VORNIX_IMAGE_H_

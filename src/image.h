// SPDX-License-Identifier: MIT
// Images (PNG, GIF, BMP, JPEG, PNM) turned into bitmap records in the pixel
// layouts that displays take. Nothing here prints or exits: every refusal
// comes back as one line of text for the caller to put after the file name.
#ifndef VORNIX_IMAGE_H_
#define VORNIX_IMAGE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bitmap.h"
#include "encode.h"

// The layouts of the layout table (layout_table.cc), one row each.
enum class LayoutId {
  kMono,
  kMonoLsb,
  kMonoPages,
  kGray2,
  kGray2Lsb,
  kGray4,
  kGray4Lsb,
  kGray8,
  kAlpha1,
  kAlpha1Lsb,
  kAlpha2,
  kAlpha2Lsb,
  kAlpha4,
  kAlpha4Lsb,
  kAlpha8,
  kRgb332,
  kRgb565,
  kRgb565Be,
  kRgb565A8,
  kRgb888,
  kBgr888,
  kRgba8888,
  kBgra8888,
  kXrgb8888,
  kIndex1,
  kIndex1Lsb,
  kIndex2,
  kIndex2Lsb,
  kIndex4,
  kIndex4Lsb,
  kIndex8,
};

// How the entries of an index layout's palette are stored.
enum class PaletteFormat { kBgra8888, kRgb565, kRgb888 };

// A layout as chosen: its row, and for the index layouts the palette's
// format, which the size of the pixel data depends on.
struct Layout {
  LayoutId id = LayoutId::kMono;
  PaletteFormat palette = PaletteFormat::kBgra8888;
};

enum class Dither { kNone, kFloydSteinberg, kAtkinson, kBayer4, kBayer8 };

// The most entries a palette has (index8).
inline constexpr int kPaletteLimit = 256;

enum class Flip { kNone, kHorizontal, kVertical, kBoth };
enum class Fit { kStretch, kContain, kCover };

// What is done to the decoded pixels before the layout, in this order:
// the EXIF orientation, the crop, the turn, the mirroring, the resize.
struct ImageTransform {
  bool orient = false;  // --orient: apply a JPEG's EXIF orientation
  bool crop = false;
  int crop_x = 0, crop_y = 0, crop_width = 0, crop_height = 0;
  int rotate = 0;  // 0, 90, 180 or 270 degrees clockwise
  Flip flip = Flip::kNone;
  int resize_width = 0;  // 0: no resize
  int resize_height = 0;
  Fit fit = Fit::kStretch;
  bool fit_given = false;
};

// How one image becomes several bitmaps (vornix-image --tile, --strips,
// --frames).
enum class PartKind { kWhole, kTiles, kStrips, kFrames };
struct ImageParts {
  PartKind kind = PartKind::kWhole;
  int tile_width = 0, tile_height = 0;
  int count = 0;  // cells taken, 0 for all
  int first = 0;  // index of the first cell taken
  bool count_given = false, first_given = false;
};

// The most bitmaps one image gives: cells, strips or frames.
inline constexpr int kPartLimit = 4096;

// The most pixels an image may have when a crop or resize makes the bitmap
// smaller than the image (64 Mi: 256 MiB of decoded pixels).
inline constexpr std::uint64_t kSourcePixelLimit = 64u * 1024 * 1024;

struct ImageOptions {
  Layout layout;
  ImageTransform transform;
  ImageParts parts;
  // In the mono layouts an opaque pixel whose luminance is below this
  // (0 to 256) is ink.
  int threshold = 128;
  bool invert = false;  // the mono layouts' bits flipped
  unsigned char background[3] = {255, 255, 255};  // R, G, B under alpha
  Dither dither = Dither::kNone;
  bool median_cut = false;  // --quantize median-cut
  // --palette: the entries as 0xAARRGGBB, in the file's order, and the
  // file's name; no entries when none was given.
  int palette_entries = 0;
  std::uint32_t palette[kPaletteLimit] = {};
  std::string palette_file;
  // The pixel data stored compressed, in its container (encode.h); a
  // container larger than the raw data only when `compress_always`.
  Compression compression = Compression::kNone;
  bool compress_always = false;
};

// The options of the image path, the same in every program: the name,
// what its value is called in a usage text (null for a flag), and whether
// it makes several bitmaps of one image, which only vornix-image writes.
struct ImageOption {
  const char* name;
  const char* value;
  bool parts;
};

// Every image option, in the order of the usage text.
const ImageOption* image_option_list(std::size_t& count);

// Takes `value` (null for a flag) for the image option `name`, one of
// image_option_list(), into `options`. False with what is wrong in
// `problem`, naming the value (or the palette file).
bool parse_image_option(const char* name, const char* value,
                        ImageOptions& options, std::string& problem);

// Checks the options together once all are given: dithering only in a
// layout that has fewer than 8 bits a channel, a palette or quantizer only
// in an index layout, no more palette entries than it holds; --fit only
// with --resize, a count or first cell only with --tile, one kind of parts.
bool check_image_options(const ImageOptions& options, std::string& problem);

// The image options for a usage text, as "[--format LAYOUT] ..." lines
// after `indent` blanks, and the lists of the values named there; the
// options of parts only `with_parts`.
std::string image_usage(std::size_t indent, bool with_parts);

// Each layout with its line of the table, for --help.
std::string layout_help();

// The most pixel data, in bytes, taken for compression: 2048 x 2048 pixels
// in RGB565. Nothing larger fits a bitmap once compressed, but for data
// of one colour alone.
inline constexpr std::uint64_t kCompressedRawLimit = 8 * 1024 * 1024;

// The most pixel data, in bytes, `options` take: kDataLimit, or
// kCompressedRawLimit when they compress.
std::uint64_t pixel_data_limit(const ImageOptions& options);

// Whether `name` ends in the extension of an image taken (.png, .gif,
// .bmp, .jpg, .jpeg, .pbm, .pgm, .ppm, .pnm, in any case).
bool is_image_name(const char* name);

// Reads the whole file `name` into `bytes` (allocated with std::malloc, the
// caller frees it), up to one byte past the largest file taken, so that a
// larger file shows. False with the system's reason in `message`.
bool read_image_file(const char* name, unsigned char*& bytes, std::size_t& size,
                     char* message, std::size_t message_size);

// The layout row called `name` ("mono", "rgb565", ...); false for any
// other.
bool parse_layout(const char* name, LayoutId& id);
const char* layout_name(Layout layout);

// The bytes of pixel data `layout` needs for a width x height image, the
// palette of an index layout included.
std::uint64_t layout_size(Layout layout, std::uint64_t width,
                          std::uint64_t height);

// An image decoded to 8-bit R, G, B, A per pixel, rows top to bottom.
struct Pixels {
  int width;
  int height;
  unsigned char* rgba;  // width * height * 4 bytes
};

// The bitmaps one image gives, and where each lies in the transformed
// pixels: the whole, cells of a sheet row by row, strips of rows, or the
// frames of a GIF, stacked top to bottom.
struct PartPlan {
  PartKind kind = PartKind::kWhole;
  int count = 1;
  int width = 0, height = 0;            // the transformed pixels
  int part_width = 0, part_height = 0;  // a part (the last strip may be less)
  int columns = 1;                      // cells in a row of the sheet
  int first = 0;                        // the first cell taken
};

// The rectangle of part `index` of `plan`, and its number in the file
// names (a cell's index in the sheet, a strip's from 0).
struct PartRect {
  int x, y, width, height, number;
};
PartRect part_rect(const PartPlan& plan, int index);

// Plans the parts of a width x height image (after the transforms) and
// checks every part against the bitmap limits and kPartLimit. False with a
// message when a part does not fit or a sheet is not whole cells.
bool plan_parts(const ImageOptions& options, std::uint64_t width,
                std::uint64_t height, PartPlan& plan, char* message,
                std::size_t message_size);

// The file's format by its first bytes, or null for none of those taken.
const char* image_format(const unsigned char* bytes, std::size_t size);

// Decodes the image in `bytes`: checks its size, transformed and cut into
// its parts, against the bitmap limits before any pixel is decoded, then
// fills `pixels` (its buffer allocated with std::malloc, the caller frees
// it) with the pixels as decoded, and `orientation` with a JPEG's EXIF
// orientation (1 for none). False with a message when the image is refused
// or broken.
bool decode_image(const unsigned char* bytes, std::size_t size,
                  const ImageOptions& options, Pixels& pixels, int& orientation,
                  char* message, std::size_t message_size);

// The netpbm formats P1 to P6, as decode_image() but for these alone.
bool decode_pnm(const unsigned char* bytes, std::size_t size,
                const ImageOptions& options, Pixels& pixels, char* message,
                std::size_t message_size);

// Refuses, with a message, an image of width x height pixels and EXIF
// `orientation` whose bitmaps, after the options' transforms and parts, do
// not fit (their pixel data at most pixel_data_limit() bytes each), or that
// has more than kSourcePixelLimit pixels to make smaller.
bool check_image_size(std::uint64_t width, std::uint64_t height,
                      int orientation, const ImageOptions& options,
                      char* message, std::size_t message_size);

// Writes the pixel data of `pixels` in the options' layout to `out`, which
// holds layout_size() bytes for them. False with a message when an index
// layout's palette cannot hold the image's colours.
bool lay_out_pixel_data(const Pixels& pixels, const ImageOptions& options,
                        unsigned char* out, char* message,
                        std::size_t message_size);

// Fills `bitmap` with the header's width and height and the pixel data of
// `pixels` in the options' layout; the size was checked by decode_image().
// False with a message when an index layout's palette cannot hold the
// image's colours.
bool lay_out_pixels(const Pixels& pixels, const ImageOptions& options,
                    Bitmap& bitmap, char* message, std::size_t message_size);

// The blocks RLE works in for `layout`: one pixel's bytes, or 1 for the
// layouts of less than a byte a pixel.
std::size_t compression_block(Layout layout);

// The bytes of an index layout's palette at the start of its pixel data; 0
// for the other layouts.
std::size_t palette_size(Layout layout);

// Fills `bitmap` as lay_out_pixels() does, but with the pixel data after an
// index layout's palette compressed as the options say. False with
// a message when the container does not fit a bitmap, or is larger than the
// raw data and the options do not ask to store it all the same.
bool lay_out_compressed(const Pixels& pixels, const ImageOptions& options,
                        Bitmap& bitmap, char* message,
                        std::size_t message_size);

// The pixel data of a width x height bitmap in `layout`, `size` bytes at
// `data`, as lay_out_pixel_data() gives it: compressed data unpacked by the
// shipped decoders. False when they refuse it or it does not give the
// layout's size.
bool unpack_pixel_data(const unsigned char* data, std::size_t size,
                       Layout layout, Compression compression,
                       std::uint64_t width, std::uint64_t height,
                       std::vector<unsigned char>& raw);

// An image decoded, transformed and planned into parts.
struct PreparedImage {
  Pixels pixels{};
  PartPlan plan;
  // A note for the user that does not stop the conversion, or empty.
  std::string warning;
  // Each frame's delay in hundredths of a second (--frames).
  std::vector<int> delays;
};

// Decodes the image file held in `bytes`, applies the options' transforms
// and plans its parts. False with a message when the image is refused; on
// success the caller frees `image.pixels.rgba` with std::free.
bool prepare_image(const unsigned char* bytes, std::size_t size,
                   const ImageOptions& options, PreparedImage& image,
                   char* message, std::size_t message_size);

// Lays out part `index` of a prepared image into `bitmap`, compressed when
// the options say (lay_out_compressed()).
bool lay_out_part(const PreparedImage& image, int index,
                  const ImageOptions& options, Bitmap& bitmap, char* message,
                  std::size_t message_size);

// The whole conversion of the image file held in `bytes` into one bitmap;
// false with a message, and `bitmap` undefined, when the image is refused.
// A warning that does not stop it goes into `warning`.
bool convert_image(const unsigned char* bytes, std::size_t size,
                   const ImageOptions& options, Bitmap& bitmap,
                   std::string& warning, char* message,
                   std::size_t message_size);

#endif  // VORNIX_IMAGE_H_

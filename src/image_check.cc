// SPDX-License-Identifier: MIT
// The decoding library reads past the end of a file as zeros, does not look
// at PNG's checksums, reads palette entries a file does not have from
// memory it never wrote, and spends time on data past an image's last
// pixel. These checks walk each format's structure first, so that such a
// file is refused instead, and note what the library leaves out.
#include "image_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image_limits.h"
#include "image_transform.h"
#include "png_crc.h"

namespace {

std::uint32_t big_endian32(const unsigned char* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
         std::uint32_t{p[2]} << 8 | p[3];
}

std::uint32_t little_endian32(const unsigned char* p) {
  return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[1]} << 8 | p[0];
}

// The bytes of a PNG's filtered rows: a filter byte and the packed samples
// of every row, of each of the seven passes when it is interlaced.
// `rows` counts the rows.
std::uint64_t png_raw_bytes(std::uint64_t width, std::uint64_t height,
                            unsigned depth, unsigned colour, bool interlaced,
                            std::uint64_t& rows) {
  const unsigned channels = colour == 2   ? 3
                            : colour == 4 ? 2
                            : colour == 6 ? 4
                                          : 1;
  const std::uint64_t bits = std::uint64_t{depth > 16 ? 16 : depth} * channels;
  rows = 0;
  auto pass_bytes = [bits, &rows](std::uint64_t w, std::uint64_t h) {
    if (w != 0) rows += h;
    return w == 0 ? 0 : h * (1 + (w * bits + 7) / 8);
  };
  if (!interlaced) return pass_bytes(width, height);
  // Each pass's first column and row, and its steps.
  constexpr unsigned kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8},
                                      {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2},
                                      {0, 1, 1, 2}};
  std::uint64_t total = 0;
  for (const auto& pass : kPasses) {
    std::uint64_t w =
        width > pass[0] ? (width - pass[0] + pass[2] - 1) / pass[2] : 0;
    std::uint64_t h =
        height > pass[1] ? (height - pass[1] + pass[3] - 1) / pass[3] : 0;
    total += pass_bytes(w, h);
  }
  return total;
}

// The compressed data of the IDAT chunks before byte `end`, `data` bytes,
// walked for its blocks with Huffman codes.
bool check_png_blocks(const unsigned char* bytes, std::size_t end,
                      std::uint64_t data, std::uint64_t raw, std::uint64_t rows,
                      const ImageFacts& facts, char* message,
                      std::size_t message_size) {
  // Data too short to hold more blocks with codes than the limit needs no
  // walk (most icons).
  const std::uint64_t limit = png_block_limit(raw, rows);
  if (data * 8 / kShortestCodedBlock <= limit) return true;
  unsigned char* stream =
      static_cast<unsigned char*>(std::malloc(data == 0 ? 1 : data));
  if (stream == nullptr) {
    std::snprintf(message, message_size, "out of memory");
    return false;
  }
  std::size_t filled = 0;
  for (std::size_t at = 8; at < end;) {
    const std::uint32_t length = big_endian32(bytes + at);
    if (std::memcmp(bytes + at + 4, "IDAT", 4) == 0) {
      std::memcpy(stream + filled, bytes + at + 8, length);
      filled += length;
    }
    at += 12 + std::size_t{length};
  }
  ZlibWalk walk;
  walk_zlib(stream, filled, limit, walk);
  std::free(stream);
  if (walk.coded_blocks > limit) {
    std::snprintf(message, message_size,
                  "damaged PNG file: more than %llu deflate blocks with "
                  "Huffman codes for %llu x %llu pixels",
                  static_cast<unsigned long long>(limit),
                  static_cast<unsigned long long>(facts.width),
                  static_cast<unsigned long long>(facts.height));
    return false;
  }
  return true;
}

bool check_png(const unsigned char* bytes, std::size_t size,
               const ImageOptions& options, ImageFacts& facts, char* message,
               std::size_t message_size) {
  // The first chunk, IHDR, starts with the width and the height.
  if (size >= 33 && std::memcmp(bytes + 12, "IHDR", 4) == 0) {
    facts.width = big_endian32(bytes + 16);
    facts.height = big_endian32(bytes + 20);
    if (!check_image_size(facts.width, facts.height, 1, options, message,
                          message_size)) {
      return false;
    }
  }
  const unsigned depth = size >= 33 ? bytes[24] : 8;
  const unsigned colour = size >= 33 ? bytes[25] : 0;
  const bool interlaced = size >= 33 && bytes[28] != 0;
  std::uint64_t rows = 0;
  const std::uint64_t raw =
      png_raw_bytes(facts.width, facts.height, depth, colour, interlaced, rows);
  const std::uint64_t idat_limit = png_data_limit(raw);
  std::uint64_t data = 0;
  std::size_t at = 8;
  for (;;) {
    if (size - at < 12) break;
    std::uint32_t length = big_endian32(bytes + at);
    const unsigned char* type = bytes + at + 4;
    if (length > 0x7fffffffu) {
      std::snprintf(message, message_size,
                    "damaged PNG file: a chunk length of %lu bytes",
                    static_cast<unsigned long>(length));
      return false;
    }
    if (size - at - 12 < length) break;
    std::uint32_t stored = big_endian32(type + 4 + length);
    if (png_crc32(type, 4 + std::size_t{length}) != stored) {
      char name[5] = {};
      for (int i = 0; i < 4; ++i) {
        name[i] = type[i] >= 0x20 && type[i] < 0x7f ? static_cast<char>(type[i])
                                                    : '?';
      }
      std::snprintf(
          message, message_size,
          "damaged PNG file: bad checksum in the %s chunk at byte %zu", name,
          at);
      return false;
    }
    if (std::memcmp(type, "IEND", 4) == 0) {
      return check_png_blocks(bytes, at, data, raw, rows, facts, message,
                              message_size);
    }
    if (std::memcmp(type, "PLTE", 4) == 0 && colour == 3 && depth <= 8 &&
        length % 3 == 0 && length / 3 < (1u << depth)) {
      facts.palette_chunk = at;
      facts.palette_entries = length / 3;
      facts.palette_slots = 1u << depth;
    }
    if (std::memcmp(type, "IDAT", 4) == 0) {
      data += length;
      if (data > idat_limit) {
        std::snprintf(message, message_size,
                      "damaged PNG file: more than %llu bytes of compressed "
                      "data for %llu x %llu pixels",
                      static_cast<unsigned long long>(idat_limit),
                      static_cast<unsigned long long>(facts.width),
                      static_cast<unsigned long long>(facts.height));
        return false;
      }
    }
    at += 12 + std::size_t{length};
  }
  std::snprintf(message, message_size,
                "truncated PNG file: it ends before its IEND chunk");
  return false;
}

// The LZW codes of a GIF image's data sub-blocks, as the decoder reads
// them: least significant bit first, across the sub-blocks.
struct GifCodes {
  const unsigned char* bytes;
  std::size_t size;
  std::size_t at;    // the next sub-block's length byte, or inside one
  std::size_t left;  // bytes left in the current sub-block
  std::uint32_t bits;
  int count;   // bits held
  bool ended;  // a sub-block of length 0 came
};

// The next code of `width` bits; false at the end of the data.
bool next_code(GifCodes& in, int width, unsigned& code) {
  while (in.count < width) {
    if (in.left == 0) {
      if (in.ended || in.at >= in.size) return false;
      in.left = in.bytes[in.at++];
      if (in.left == 0) {
        in.ended = true;
        return false;
      }
    }
    if (in.at >= in.size) return false;
    in.bits |= std::uint32_t{in.bytes[in.at++]} << in.count;
    in.count += 8;
    --in.left;
  }
  code = in.bits & ((1u << width) - 1);
  in.bits >>= width;
  in.count -= width;
  return true;
}

// Walks the LZW data of a GIF's image of `pixels` pixels, as the decoder
// will decode it, keeping only each code's length and largest colour
// index: the data must give every pixel, colours within the `colours` of
// its table, and no more work than the limit per pixel.
bool check_gif_lzw(GifCodes& in, unsigned minimum, std::uint64_t pixels,
                   unsigned colours, char* message, std::size_t message_size) {
  if (minimum < 1 || minimum > 8) {
    std::snprintf(message, message_size,
                  "damaged GIF file: an LZW code size of %u", minimum);
    return false;
  }
  constexpr unsigned kTable = 4096;
  // The decoder goes on adding entries past a full table, to 8192.
  constexpr unsigned kDecoderTable = 8192;
  static std::uint16_t length[kTable];
  static unsigned char first[kTable];
  static unsigned char largest[kTable];
  const unsigned clear = 1u << minimum;
  for (unsigned c = 0; c < clear; ++c) {
    length[c] = 1;
    first[c] = largest[c] = static_cast<unsigned char>(c);
  }
  const std::uint64_t limit = kGifWorkPerPixel * pixels + kGifWorkSlack;
  std::uint64_t codes = 0;
  std::uint64_t decoded = 0;
  int width = static_cast<int>(minimum) + 1;
  unsigned next = clear + 2;
  int previous = -1;
  bool cleared = false;
  unsigned code = 0;
  while (next_code(in, width, code)) {
    if (++codes > limit || decoded > limit) {
      std::snprintf(message, message_size,
                    "damaged GIF file: its LZW data goes on past its last "
                    "pixel (more than %llu codes or pixels for %llu pixels)",
                    static_cast<unsigned long long>(limit),
                    static_cast<unsigned long long>(pixels));
      return false;
    }
    if (code == clear) {
      width = static_cast<int>(minimum) + 1;
      next = clear + 2;
      previous = -1;
      cleared = true;
      continue;
    }
    if (code == clear + 1) break;
    if (!cleared) {
      std::snprintf(message, message_size,
                    "damaged GIF file: its LZW data does not start with a "
                    "clear code");
      return false;
    }
    if (code > next || (code == next && previous < 0)) {
      std::snprintf(message, message_size,
                    "damaged GIF file: LZW code %u where the table has %u",
                    code, next);
      return false;
    }
    if (previous >= 0) {
      const unsigned entry = next++;
      if (next > kDecoderTable) {
        std::snprintf(message, message_size,
                      "GIF file whose LZW codes go on 4096 codes past a full "
                      "table without a clear code: not supported");
        return false;
      }
      if (entry < kTable) {
        const unsigned p = static_cast<unsigned>(previous);
        const unsigned char tail = code == entry ? first[p] : first[code];
        length[entry] = static_cast<std::uint16_t>(length[p] + 1);
        first[entry] = first[p];
        largest[entry] = largest[p] > tail ? largest[p] : tail;
      }
    }
    if (largest[code] >= colours) {
      std::snprintf(message, message_size,
                    "damaged GIF file: colour index %u past its colour table "
                    "of %u entries",
                    largest[code], colours);
      return false;
    }
    decoded += length[code];
    if ((next & ((1u << width) - 1)) == 0 && next <= 0x0fff) ++width;
    previous = static_cast<int>(code);
  }
  if (decoded < pixels) {
    std::snprintf(message, message_size,
                  "truncated GIF file: its image data ends after %llu of its "
                  "%llu pixels",
                  static_cast<unsigned long long>(decoded),
                  static_cast<unsigned long long>(pixels));
    return false;
  }
  return true;
}

// A GIF up to the end of its first image: the screen descriptor, the
// colour tables, the extensions before the image and the image's data
// sub-blocks, whose LZW codes are walked too.
bool check_gif(const unsigned char* bytes, std::size_t size, ImageFacts& facts,
               char* message, std::size_t message_size) {
  auto truncated = [&] {
    std::snprintf(message, message_size,
                  "truncated GIF file: it ends inside its first image");
    return false;
  };
  std::size_t at = 13;
  if (size < at) return truncated();
  facts.gif = true;
  facts.width = bytes[6] | bytes[7] << 8;
  facts.height = bytes[8] | bytes[9] << 8;
  unsigned colours = 0;
  if ((bytes[10] & 0x80) != 0) {
    colours = 2u << (bytes[10] & 7);
    at += 3 * colours;
  }
  // Data sub-blocks: a length byte, that many bytes, until a length of 0.
  auto skip_sub_blocks = [&] {
    for (;;) {
      if (at >= size) return false;
      std::size_t length = bytes[at++];
      if (length == 0) return true;
      if (size - at < length) return false;
      at += length;
    }
  };
  for (;;) {
    if (at >= size) return truncated();
    unsigned char introducer = bytes[at++];
    if (introducer == 0x21) {
      if (size - at < 2) return truncated();
      // A graphic control extension is one sub-block of 4 bytes.
      if (bytes[at] == 0xf9 && bytes[at + 1] != 4) {
        std::snprintf(message, message_size,
                      "damaged GIF file: a graphic control extension of %u "
                      "bytes at byte %zu",
                      bytes[at + 1], at - 1);
        return false;
      }
      ++at;  // the extension's label
      if (!skip_sub_blocks()) return truncated();
    } else if (introducer == 0x2c) {
      if (size - at < 9) return truncated();
      const unsigned char* d = bytes + at;
      facts.frame_x = d[0] | d[1] << 8;
      facts.frame_y = d[2] | d[3] << 8;
      facts.frame_width = d[4] | d[5] << 8;
      facts.frame_height = d[6] | d[7] << 8;
      if (facts.frame_x + facts.frame_width > facts.width ||
          facts.frame_y + facts.frame_height > facts.height) {
        std::snprintf(message, message_size,
                      "damaged GIF file: its first image, %llu x %llu pixels "
                      "at %llu, %llu, lies outside its %llu x %llu screen",
                      static_cast<unsigned long long>(facts.frame_width),
                      static_cast<unsigned long long>(facts.frame_height),
                      static_cast<unsigned long long>(facts.frame_x),
                      static_cast<unsigned long long>(facts.frame_y),
                      static_cast<unsigned long long>(facts.width),
                      static_cast<unsigned long long>(facts.height));
        return false;
      }
      if (facts.frame_width == 0 || facts.frame_height == 0) {
        std::snprintf(message, message_size,
                      "damaged GIF file: its first image has no pixels");
        return false;
      }
      unsigned char flags = d[8];
      at += 9;
      if ((flags & 0x80) != 0) {
        colours = 2u << (flags & 7);
        at += 3 * colours;
      }
      if (at >= size) return truncated();
      if (colours == 0) {
        std::snprintf(message, message_size,
                      "damaged GIF file: its first image has no colour table");
        return false;
      }
      const unsigned minimum = bytes[at++];
      const std::size_t data = at;
      if (!skip_sub_blocks()) return truncated();
      GifCodes codes{bytes, size, data, 0, 0, 0, false};
      return check_gif_lzw(codes, minimum,
                           facts.frame_width * facts.frame_height, colours,
                           message, message_size);
    } else if (introducer == 0x3b) {
      std::snprintf(message, message_size,
                    "damaged GIF file: it holds no image");
      return false;
    } else {
      std::snprintf(message, message_size,
                    "damaged GIF file: unknown block 0x%02x at byte %zu",
                    introducer, at - 1);
      return false;
    }
  }
}

// A BMP: the forms the decoder does not take named as such, every row of
// its pixel array within the file, and every pixel of a palette image
// within its palette.
bool check_bmp(const unsigned char* bytes, std::size_t size,
               const ImageOptions& options, ImageFacts& facts, char* message,
               std::size_t message_size) {
  auto not_supported = [&](const char* form) {
    std::snprintf(message, message_size, "%s: not supported", form);
    return false;
  };
  auto damaged = [&](const char* what, long long value) {
    std::snprintf(message, message_size, "damaged BMP file: %s %lld", what,
                  value);
    return false;
  };
  if (size < 14 + 16) {
    std::snprintf(message, message_size,
                  "truncated BMP file: its header is cut short");
    return false;
  }
  const std::uint32_t offset = little_endian32(bytes + 10);
  const std::uint32_t header = little_endian32(bytes + 14);
  unsigned bits;
  std::uint32_t compression = 0;
  std::uint32_t colours_used = 0;
  bool top_down = false;
  if (header == 12) {
    facts.width = bytes[18] | bytes[19] << 8;
    facts.height = bytes[20] | bytes[21] << 8;
    bits = bytes[24] | bytes[25] << 8;
  } else {
    if (header < 40 || size < 14 + std::size_t{40}) {
      std::snprintf(message, message_size,
                    "truncated BMP file: its header is cut short");
      return false;
    }
    if (header == 52 || header == 64) {
      return not_supported(header == 64 ? "BMP file with an OS/2 2.x header"
                                        : "BMP file with a V2 header");
    }
    const std::int32_t width =
        static_cast<std::int32_t>(little_endian32(bytes + 18));
    const std::int32_t height =
        static_cast<std::int32_t>(little_endian32(bytes + 22));
    if (width < 0) {
      return damaged("a width of", width);
    }
    top_down = height < 0;
    facts.width = static_cast<std::uint64_t>(width);
    facts.height = static_cast<std::uint64_t>(top_down ? -std::int64_t{height}
                                                       : std::int64_t{height});
    bits = bytes[28] | bytes[29] << 8;
    compression = little_endian32(bytes + 30);
    if ((bytes[26] | bytes[27] << 8) != 1)
      return damaged("planes:", bytes[26] | bytes[27] << 8);
    colours_used = little_endian32(bytes + 46);
  }
  switch (compression) {
    case 0:
    case 3:
      break;
    case 1:
      return not_supported("RLE8-compressed BMP file");
    case 2:
      return not_supported("RLE4-compressed BMP file");
    case 4:
      return not_supported("BMP file holding a JPEG image");
    case 5:
      return not_supported("BMP file holding a PNG image");
    case 6:
      return not_supported(
          "BMP file with alpha bit fields (BI_ALPHABITFIELDS)");
    default:
      return damaged("compression", compression);
  }
  if (bits == 2 || bits == 64) {
    char form[32];
    std::snprintf(form, sizeof form, "%u-bit BMP file", bits);
    return not_supported(form);
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 &&
      bits != 32) {
    return damaged("bits a pixel:", bits);
  }
  if (compression == 3 && bits != 16 && bits != 32)
    return damaged("bit fields with bits a pixel:", bits);
  if (compression == 3 && header == 56)
    return not_supported("BMP file with a V3 header and bit fields");
  if (header == 12 && bits <= 8)
    return not_supported("OS/2 1.x BMP file with a palette");
  if (!check_image_size(facts.width, facts.height, 1, options, message,
                        message_size)) {
    return false;
  }
  facts.opaque = bits == 32 && compression == 0;
  const std::uint64_t stride = (facts.width * bits + 31) / 32 * 4;
  const std::uint64_t needed = std::uint64_t{offset} + stride * facts.height;
  if (needed > size) {
    std::snprintf(message, message_size,
                  "truncated BMP file: %zu bytes, its pixels need %llu", size,
                  static_cast<unsigned long long>(needed));
    return false;
  }
  if (offset < 14 + std::uint64_t{header}) {
    return damaged("pixels inside its header, at byte",
                   static_cast<long long>(offset));
  }
  if (bits > 8) {
    // Bit fields in a 40-byte header follow it, three masks.
    const std::size_t header_end =
        14 + std::size_t{header} + (header == 40 && compression == 3 ? 12 : 0);
    if (offset > header_end) {
      facts.bmp_header_end = header_end;
      facts.bmp_pixels = offset;
    }
    return true;
  }
  // The palette runs from the header to the pixels, four bytes an entry,
  // and holds the colours the header says, all that the bits can index
  // when it says none.
  if (colours_used > (1u << bits))
    return damaged("palette colours for its bits a pixel:", colours_used);
  const std::uint64_t room = (offset - 14 - header) / 4;
  if (room == 0) return damaged("no palette for its bits a pixel:", bits);
  if (room > 256)
    return damaged("palette entries:", static_cast<long long>(room));
  std::uint64_t entries = colours_used != 0 ? colours_used : 1u << bits;
  if (room < entries) entries = room;
  if (entries >= (1u << bits)) return true;
  const unsigned mask = (1u << bits) - 1;
  for (std::uint64_t y = 0; y < facts.height; ++y) {
    const unsigned char* row = bytes + offset + y * stride;
    for (std::uint64_t x = 0; x < facts.width; ++x) {
      const std::uint64_t bit = x * bits;
      const unsigned value = row[bit / 8] >> (8 - bits - bit % 8) & mask;
      if (value >= entries) {
        std::snprintf(message, message_size,
                      "damaged BMP file: pixel value %u at %llu, %llu is past "
                      "its palette of %llu colours",
                      value, static_cast<unsigned long long>(x),
                      static_cast<unsigned long long>(
                          top_down ? y : facts.height - 1 - y),
                      static_cast<unsigned long long>(entries));
        return false;
      }
    }
  }
  return true;
}

// A JPEG's markers up to its end-of-image marker: a frame of a kind the
// decoder takes, every segment within the file, no Huffman table of more
// than 256 codes, no scan that uses a Huffman or quantization table not
// defined before it, no more scans than the limit per component, and the
// entropy-coded data of every scan whole and true to its codes. The
// library (stb_image 2.27) writes past its tables for a table too long and
// reads outside them for one not defined.
bool check_jpeg_markers(const unsigned char* bytes, std::size_t size,
                        const ImageOptions& options, JpegProgress& progress,
                        ImageFacts& facts, char* message,
                        std::size_t message_size) {
  auto truncated = [&] {
    std::snprintf(
        message, message_size,
        "truncated JPEG file: it ends before its end-of-image marker");
    return false;
  };
  auto damaged = [&](const char* what, std::size_t at) {
    std::snprintf(message, message_size, "damaged JPEG file: %s at byte %zu",
                  what, at);
    return false;
  };
  auto not_supported = [&](const char* form) {
    std::snprintf(message, message_size, "%s JPEG file: not supported", form);
    return false;
  };
  // Which tables are defined: bit n for DC table n, bit 4 + n for AC; bit
  // n for quantization table n.
  unsigned defined = 0;
  unsigned quantization = 0;
  bool progressive = false;
  // The frame's components: their identifiers and quantization tables.
  unsigned components = 0;
  unsigned char component_id[4] = {};
  unsigned char component_table[4] = {};
  std::size_t scans = 0;
  JpegFrame frame;
  JpegTables tables;
  unsigned restart_interval = 0;
  std::size_t at = 2;
  for (;;) {
    if (at >= size) return truncated();
    if (bytes[at] != 0xff) return damaged("no marker", at);
    while (at < size && bytes[at] == 0xff) ++at;  // fill bytes
    if (at >= size) return truncated();
    const unsigned char marker = bytes[at++];
    // The library makes a grey image of a progressive frame no scan codes.
    if (marker == 0xd9 && scans == 0)
      return damaged("an end-of-image marker before any scan", at - 2);
    if (marker == 0xd9) return true;
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;
    if (marker == 0x00) return damaged("a stuffed zero outside a scan", at - 2);
    if (size - at < 2) return truncated();
    const std::size_t length = std::size_t{bytes[at]} << 8 | bytes[at + 1];
    if (length < 2) return damaged("a segment length below 2", at);
    if (size - at < length) return truncated();
    const unsigned char* segment = bytes + at + 2;
    if (marker == 0xcc) return not_supported("arithmetic-coded");
    if (marker == 0xf7) return not_supported("JPEG-LS");
    if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 &&
        marker != 0xcc) {
      if (marker == 0xc3) return not_supported("lossless");
      if (marker >= 0xc9) return not_supported("arithmetic-coded");
      if (marker >= 0xc5) return not_supported("hierarchical");
      if (length < 8) return damaged("a cut frame header", at);
      if (segment[0] != 8) {
        if (segment[0] == 12 || segment[0] == 16) {
          return not_supported(segment[0] == 12 ? "12-bit" : "16-bit");
        }
        return damaged("a sample precision that is not 8 or 12", at);
      }
      facts.height = std::uint64_t{segment[1]} << 8 | segment[2];
      facts.width = std::uint64_t{segment[3]} << 8 | segment[4];
      if (facts.height == 0) {
        return not_supported("height given after the first scan (DNL)");
      }
      if (!check_image_size(facts.width, facts.height,
                            jpeg_orientation(bytes, size), options, message,
                            message_size)) {
        return false;
      }
      components = segment[5];
      if (components == 0) return damaged("a frame of no components", at);
      if (components != 1 && components != 3 && components != 4) {
        char form[40];
        std::snprintf(form, sizeof form, "%u-component", components);
        return not_supported(form);
      }
      if (length < 8 + 3 * std::size_t{components})
        return damaged("a cut frame header", at);
      frame.width = facts.width;
      frame.height = facts.height;
      frame.components = components;
      for (unsigned c = 0; c < components; ++c) {
        component_id[c] = frame.id[c] = segment[6 + 3 * c];
        frame.h[c] = segment[7 + 3 * c] >> 4;
        frame.v[c] = segment[7 + 3 * c] & 15;
        if (frame.h[c] < 1 || frame.h[c] > 4 || frame.v[c] < 1 ||
            frame.v[c] > 4) {
          return damaged("a sampling factor that is not 1 to 4", at);
        }
        component_table[c] = segment[8 + 3 * c];
      }
      // Every frame after a progressive one is walked as progressive.
      if ((marker == 0xc2 || progressive) &&
          !start_jpeg_progress(progress, frame)) {
        std::snprintf(message, message_size, "out of memory");
        return false;
      }
    }
    if (marker == 0xc2) progressive = true;
    if (marker == 0xdd && length >= 4)
      restart_interval = unsigned{segment[0]} << 8 | segment[1];
    if (marker == 0xdb) {
      const std::size_t end = length - 2;
      for (std::size_t t = 0; t < end;) {
        const std::size_t entry = segment[t] >> 4 == 0 ? 64 : 128;
        if ((segment[t] & 15) <= 3) quantization |= 1u << (segment[t] & 15);
        t += 1 + entry;
        if (t > end) return damaged("a cut quantization table", at);
      }
    }
    if (marker == 0xc4) {
      const unsigned char* table = bytes + at + 2;
      const std::size_t end = length - 2;
      for (std::size_t t = 0; t < end;) {
        if (end - t < 17) return damaged("a cut Huffman table", at);
        std::size_t codes = 0;
        for (int i = 1; i <= 16; ++i)
          codes += table[t + static_cast<std::size_t>(i)];
        if (codes > 256)
          return damaged("a Huffman table of more than 256 codes", at);
        const unsigned kind = table[t] >> 4;
        const unsigned slot = table[t] & 15;
        if (kind <= 1 && slot <= 3) {
          defined |= 1u << (kind * 4 + slot);
          (kind == 0 ? tables.dc : tables.ac)[slot] = table + t + 1;
        }
        t += 17 + codes;
        if (t > end) return damaged("a cut Huffman table", at);
      }
    }
    if (marker == 0xda) {
      // Components, each with its tables; then the spectral selection and
      // the successive approximation. A DC scan that is no refinement
      // decodes with DC tables, a scan reaching past the DC value with AC
      // tables; a baseline scan with both, whatever its header says.
      const unsigned char* scan = bytes + at + 2;
      const std::size_t count = length >= 3 ? scan[0] : 0;
      if (length < 2 + 1 + 2 * count + 3)
        return damaged("a cut scan header", at);
      if (components == 0) return damaged("a scan before the frame header", at);
      if (++scans > kJpegScansPerComponent * components) {
        std::snprintf(message, message_size,
                      "damaged JPEG file: more than %zu scans for its %u "
                      "components at byte %zu",
                      kJpegScansPerComponent * components, components, at);
        return false;
      }
      for (std::size_t c = 0; c < count; ++c) {
        for (unsigned f = 0; f < components; ++f) {
          if (component_id[f] == scan[1 + 2 * c] &&
              (component_table[f] > 3 ||
               (quantization >> component_table[f] & 1) == 0)) {
            return damaged("a scan with an undefined quantization table", at);
          }
        }
      }
      const unsigned char start = scan[1 + 2 * count];
      const unsigned char end = progressive ? scan[2 + 2 * count] : 63;
      const bool refining = progressive && (scan[3 + 2 * count] >> 4) != 0;
      for (std::size_t c = 0; c < count; ++c) {
        const unsigned tables = scan[2 + 2 * c];
        const bool dc = (start == 0 || !progressive) && !refining;
        if ((dc && (tables >> 4 > 3 || (defined >> (tables >> 4) & 1) == 0)) ||
            (end > 0 && ((tables & 15) > 3 ||
                         (defined >> (4 + (tables & 15)) & 1) == 0))) {
          return damaged("a scan with an undefined Huffman table", at);
        }
      }
    }
    const std::size_t segment_at = at;
    at += length;
    if (marker == 0xda) {
      // The scan's entropy-coded data runs to the next marker: 0xff that is
      // not a stuffed zero or a restart marker.
      const std::size_t data = at;
      while (at + 1 < size &&
             !(bytes[at] == 0xff && bytes[at + 1] != 0x00 &&
               (bytes[at + 1] < 0xd0 || bytes[at + 1] > 0xd7))) {
        ++at;
      }
      if (at + 1 >= size) return truncated();
      if (!check_jpeg_scan(bytes, data, at, frame, segment, tables,
                           restart_interval, segment_at,
                           progressive ? &progress : nullptr, message,
                           message_size)) {
        return false;
      }
    }
  }
}

bool check_jpeg(const unsigned char* bytes, std::size_t size,
                const ImageOptions& options, ImageFacts& facts, char* message,
                std::size_t message_size) {
  JpegProgress progress;
  const bool taken = check_jpeg_markers(bytes, size, options, progress, facts,
                                        message, message_size);
  end_jpeg_progress(progress);
  return taken;
}

}  // namespace

bool check_image_structure(const unsigned char* bytes, std::size_t size,
                           const ImageOptions& options, ImageFacts& facts,
                           char* message, std::size_t message_size) {
  facts = ImageFacts{};
  const char* format = image_format(bytes, size);
  if (format == nullptr) return true;
  if (std::strcmp(format, "PNG") == 0) {
    return check_png(bytes, size, options, facts, message, message_size);
  }
  if (std::strcmp(format, "BMP") == 0) {
    return check_bmp(bytes, size, options, facts, message, message_size);
  }
  if (std::strcmp(format, "GIF") == 0) {
    // The screen's sides, before anything else of the file is read.
    if (size >= 13 &&
        !check_image_size(bytes[6] | bytes[7] << 8, bytes[8] | bytes[9] << 8, 1,
                          options, message, message_size)) {
      return false;
    }
    return check_gif(bytes, size, facts, message, message_size);
  }
  if (std::strcmp(format, "JPEG") == 0) {
    return check_jpeg(bytes, size, options, facts, message, message_size);
  }
  return true;
}

bool check_gif_image(const unsigned char* bytes, std::size_t size,
                     char* message, std::size_t message_size) {
  ImageFacts facts;
  return check_gif(bytes, size, facts, message, message_size);
}

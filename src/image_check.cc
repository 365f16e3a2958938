// SPDX-License-Identifier: MIT
// The decoding library reads past the end of a file as zeros and does not
// look at PNG's checksums, so a truncated or damaged file would give an
// image with part of it made up. These checks walk each format's structure
// first, so that such a file is refused instead.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "image.h"

namespace {

// The CRC-32 of PNG chunks (ISO 3309, reflected polynomial 0xedb88320).
constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

std::uint32_t crc32(const unsigned char* bytes, std::size_t size) {
  std::uint32_t c = 0xffffffffu;
  for (std::size_t i = 0; i < size; ++i) {
    c = kCrcTable[(c ^ bytes[i]) & 0xff] ^ (c >> 8);
  }
  return c ^ 0xffffffffu;
}

std::uint32_t big_endian32(const unsigned char* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
         std::uint32_t{p[2]} << 8 | p[3];
}

std::uint32_t little_endian32(const unsigned char* p) {
  return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[1]} << 8 | p[0];
}

bool check_png(const unsigned char* bytes, std::size_t size, char* message,
               std::size_t message_size) {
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
    if (crc32(type, 4 + std::size_t{length}) != stored) {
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
    if (std::memcmp(type, "IEND", 4) == 0) return true;
    at += 12 + std::size_t{length};
  }
  std::snprintf(message, message_size,
                "truncated PNG file: it ends before its IEND chunk");
  return false;
}

// A GIF up to the end of its first image: the screen descriptor, the
// colour tables, the extensions before the image and the image's data
// sub-blocks.
bool check_gif(const unsigned char* bytes, std::size_t size, char* message,
               std::size_t message_size) {
  auto truncated = [&] {
    std::snprintf(message, message_size,
                  "truncated GIF file: it ends inside its first image");
    return false;
  };
  std::size_t at = 13;
  if (size < at) return truncated();
  if ((bytes[10] & 0x80) != 0) at += 3u << ((bytes[10] & 7) + 1);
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
      if (at >= size) return truncated();
      ++at;  // the extension's label
      if (!skip_sub_blocks()) return truncated();
    } else if (introducer == 0x2c) {
      if (size - at < 9) return truncated();
      unsigned char flags = bytes[at + 8];
      at += 9;
      if ((flags & 0x80) != 0) at += 3u << ((flags & 7) + 1);
      if (at >= size) return truncated();
      ++at;  // the LZW minimum code size
      if (!skip_sub_blocks()) return truncated();
      return true;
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

// An uncompressed BMP must hold every row of its pixel array.
bool check_bmp(const unsigned char* bytes, std::size_t size,
               const ImageOptions& options, char* message,
               std::size_t message_size) {
  if (size < 14 + 16) {
    std::snprintf(message, message_size,
                  "truncated BMP file: its header is cut short");
    return false;
  }
  std::uint32_t offset = little_endian32(bytes + 10);
  std::uint32_t header = little_endian32(bytes + 14);
  std::uint64_t width;
  std::uint64_t height;
  unsigned bits;
  std::uint32_t compression = 0;
  if (header == 12) {
    width = bytes[18] | bytes[19] << 8;
    height = bytes[20] | bytes[21] << 8;
    bits = bytes[24] | bytes[25] << 8;
  } else {
    if (header < 40 || size < 14 + std::size_t{40}) {
      std::snprintf(message, message_size,
                    "truncated BMP file: its header is cut short");
      return false;
    }
    auto to_side = [](std::uint32_t value) -> std::uint64_t {
      std::int64_t side = static_cast<std::int32_t>(value);
      return static_cast<std::uint64_t>(side < 0 ? -side : side);
    };
    width = to_side(little_endian32(bytes + 18));
    height = to_side(little_endian32(bytes + 22));
    bits = bytes[28] | bytes[29] << 8;
    compression = little_endian32(bytes + 30);
  }
  if (!check_image_size(width, height, 1, options, message, message_size))
    return false;
  // Compressed pixel arrays the decoder refuses with its own message.
  if (compression != 0 && compression != 3) return true;
  std::uint64_t stride = (width * bits + 31) / 32 * 4;
  std::uint64_t needed = std::uint64_t{offset} + stride * height;
  if (needed > size) {
    std::snprintf(message, message_size,
                  "truncated BMP file: %zu bytes, its pixels need %llu", size,
                  static_cast<unsigned long long>(needed));
    return false;
  }
  return true;
}

// A JPEG's markers up to its end-of-image marker: every segment within the
// file, no Huffman table of more than 256 codes and no scan that uses a
// table not defined before it. The library (stb_image 2.27) writes past its
// tables for the one and reads outside them for the other.
bool check_jpeg(const unsigned char* bytes, std::size_t size, char* message,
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
  // Which tables are defined: bit n for DC table n, bit 4 + n for AC.
  unsigned defined = 0;
  bool progressive = false;
  std::size_t at = 2;
  for (;;) {
    if (at >= size) return truncated();
    if (bytes[at] != 0xff) return damaged("no marker", at);
    while (at < size && bytes[at] == 0xff) ++at;  // fill bytes
    if (at >= size) return truncated();
    const unsigned char marker = bytes[at++];
    if (marker == 0xd9) return true;
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;
    if (marker == 0x00) return damaged("a stuffed zero outside a scan", at - 2);
    if (size - at < 2) return truncated();
    const std::size_t length = std::size_t{bytes[at]} << 8 | bytes[at + 1];
    if (length < 2) return damaged("a segment length below 2", at);
    if (size - at < length) return truncated();
    if (marker == 0xc2) progressive = true;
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
        if (kind <= 1 && slot <= 3) defined |= 1u << (kind * 4 + slot);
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
    at += length;
    if (marker == 0xda) {
      // The scan's entropy-coded data runs to the next marker: 0xff that is
      // not a stuffed zero or a restart marker.
      while (at + 1 < size &&
             !(bytes[at] == 0xff && bytes[at + 1] != 0x00 &&
               (bytes[at + 1] < 0xd0 || bytes[at + 1] > 0xd7))) {
        ++at;
      }
      if (at + 1 >= size) return truncated();
    }
  }
}

}  // namespace

bool check_image_structure(const unsigned char* bytes, std::size_t size,
                           const ImageOptions& options, char* message,
                           std::size_t message_size) {
  const char* format = image_format(bytes, size);
  if (format == nullptr) return true;
  if (std::strcmp(format, "PNG") == 0) {
    // The first chunk, IHDR, starts with the width and the height.
    if (size >= 24 && std::memcmp(bytes + 12, "IHDR", 4) == 0 &&
        !check_image_size(big_endian32(bytes + 16), big_endian32(bytes + 20), 1,
                          options, message, message_size)) {
      return false;
    }
    return check_png(bytes, size, message, message_size);
  }
  if (std::strcmp(format, "BMP") == 0) {
    return check_bmp(bytes, size, options, message, message_size);
  }
  if (std::strcmp(format, "GIF") == 0)
    return check_gif(bytes, size, message, message_size);
  if (std::strcmp(format, "JPEG") == 0)
    return check_jpeg(bytes, size, message, message_size);
  return true;
}

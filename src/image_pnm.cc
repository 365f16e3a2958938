// SPDX-License-Identifier: MIT
// The netpbm formats: P1 (plain) and P4 (raw) bitmaps, P2 and P5 grey maps,
// P3 and P6 colour maps. A maxval of 255 gives the samples as they are, one
// of 65535 their high byte, as for 16-bit PNG; any other is scaled to 255,
// rounded. Only the first image of a file is read.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image.h"
#include "image_limits.h"

namespace {

struct Reader {
  const unsigned char* at;
  const unsigned char* end;
};

bool is_space(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}

// Skips white space and comments, which run from '#' to the end of the line.
void skip_space(Reader& in) {
  while (in.at < in.end) {
    if (*in.at == '#') {
      while (in.at < in.end && *in.at != '\n' && *in.at != '\r') ++in.at;
    } else if (is_space(*in.at)) {
      ++in.at;
    } else {
      return;
    }
  }
}

// A decimal number after white space; false when there is none. Values past
// `limit` come back as limit + 1, so that no number overflows; `digits`
// is left at its first digit.
bool read_number(Reader& in, std::uint32_t limit, std::uint32_t& value,
                 const unsigned char** digits = nullptr) {
  skip_space(in);
  if (in.at == in.end || *in.at < '0' || *in.at > '9') return false;
  if (digits != nullptr) *digits = in.at;
  std::uint64_t number = 0;
  while (in.at < in.end && *in.at >= '0' && *in.at <= '9') {
    number = number * 10 + static_cast<unsigned>(*in.at - '0');
    if (number > limit) number = std::uint64_t{limit} + 1;
    ++in.at;
  }
  value = static_cast<std::uint32_t>(number);
  return true;
}

unsigned scale(std::uint32_t sample, std::uint32_t maxval) {
  if (maxval == 255) return sample;
  if (maxval == 65535) return sample >> 8;
  return (sample * 255 + maxval / 2) / maxval;
}

}  // namespace

bool decode_pnm(const unsigned char* bytes, std::size_t size,
                const ImageOptions& options, Pixels& pixels, char* message,
                std::size_t message_size) {
  if (size < 2 || bytes[0] != 'P' || bytes[1] < '1' || bytes[1] > '6') {
    std::snprintf(message, message_size, "not a PNM file");
    return false;
  }
  const int kind = bytes[1] - '0';
  const bool plain = kind <= 3;
  const bool bits = kind == 1 || kind == 4;
  const bool colour = kind == 3 || kind == 6;
  Reader in{bytes + 2, bytes + size};

  const auto side_limit = static_cast<std::uint32_t>(kImageSideLimit);
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t maxval = 1;
  const unsigned char* width_digits = nullptr;
  const unsigned char* height_digits = nullptr;
  if (!read_number(in, side_limit, width, &width_digits) ||
      !read_number(in, side_limit, height, &height_digits) ||
      (!bits && !read_number(in, 65536, maxval))) {
    std::snprintf(message, message_size, "damaged PNM header");
    return false;
  }
  if (width > side_limit || height > side_limit) {
    // The sides as the file gives them, leading zeros and all; "too large"
    // for one too long to print.
    char sides[2][32];
    const unsigned char* digits[2] = {width_digits, height_digits};
    for (int i = 0; i < 2; ++i) {
      std::size_t length = 0;
      while (digits[i] + length < in.end && digits[i][length] >= '0' &&
             digits[i][length] <= '9') {
        ++length;
      }
      if (length < sizeof sides[i]) {
        std::memcpy(sides[i], digits[i], length);
        sides[i][length] = '\0';
      } else {
        std::snprintf(sides[i], sizeof sides[i], "too large");
      }
    }
    std::snprintf(message, message_size,
                  "%s x %s pixels: a bitmap's width and height are at most "
                  "%llu",
                  sides[0], sides[1],
                  static_cast<unsigned long long>(kImageSideLimit));
    return false;
  }
  if (!check_image_size(width, height, 1, options, message, message_size)) {
    return false;
  }
  if (maxval == 0 || maxval > 65535) {
    std::snprintf(message, message_size,
                  "damaged PNM header: its maxval is not 1 to 65535");
    return false;
  }
  // A raw raster starts after the single white space that ends the header.
  if (!plain) {
    if (in.at == in.end || !is_space(*in.at)) {
      std::snprintf(message, message_size, "damaged PNM header");
      return false;
    }
    ++in.at;
  }

  const std::size_t count = std::size_t{width} * height;
  const std::size_t channels = colour ? 3 : 1;
  const std::size_t sample_bytes = maxval > 255 ? 2 : 1;
  if (!plain) {
    std::size_t raster = bits ? (std::size_t{width} + 7) / 8 * height
                              : count * channels * sample_bytes;
    std::size_t left = static_cast<std::size_t>(in.end - in.at);
    if (left < raster) {
      std::snprintf(message, message_size,
                    "truncated PNM file: %zu of %zu bytes of pixels", left,
                    raster);
      return false;
    }
  }

  unsigned char* rgba = static_cast<unsigned char*>(std::malloc(count * 4));
  if (rgba == nullptr) {
    std::snprintf(message, message_size, "out of memory");
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    unsigned char* p = rgba + i * 4;
    p[3] = 255;
    if (bits) {
      bool black;
      if (plain) {
        skip_space(in);
        if (in.at == in.end || (*in.at != '0' && *in.at != '1')) {
          std::free(rgba);
          std::snprintf(message, message_size,
                        in.at == in.end ? "truncated PNM file"
                                        : "damaged PNM file: a PBM pixel "
                                          "that is not 0 or 1");
          return false;
        }
        black = *in.at++ == '1';
      } else {
        std::size_t x = i % width;
        std::size_t y = i / width;
        const unsigned char* row = in.at + y * ((std::size_t{width} + 7) / 8);
        black = (row[x / 8] >> (7 - x % 8) & 1) != 0;
      }
      p[0] = p[1] = p[2] = black ? 0 : 255;
      continue;
    }
    for (std::size_t c = 0; c < channels; ++c) {
      std::uint32_t sample;
      if (plain) {
        if (!read_number(in, 65535, sample)) {
          std::free(rgba);
          skip_space(in);
          std::snprintf(message, message_size,
                        in.at == in.end ? "truncated PNM file"
                                        : "damaged PNM file: a sample that is "
                                          "not a number");
          return false;
        }
      } else if (sample_bytes == 2) {
        sample = std::uint32_t{in.at[0]} << 8 | in.at[1];
        in.at += 2;
      } else {
        sample = *in.at++;
      }
      if (sample > maxval) {
        std::free(rgba);
        std::snprintf(message, message_size,
                      "damaged PNM file: sample %u above maxval %u",
                      static_cast<unsigned>(sample),
                      static_cast<unsigned>(maxval));
        return false;
      }
      p[c] = static_cast<unsigned char>(scale(sample, maxval));
    }
    if (!colour) p[1] = p[2] = p[0];
  }
  pixels.width = static_cast<int>(width);
  pixels.height = static_cast<int>(height);
  pixels.rgba = rgba;
  return true;
}

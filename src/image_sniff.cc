// SPDX-License-Identifier: MIT
// Which image format a file holds, by its first bytes.
#include <cstdint>
#include <cstring>

#include "image.h"

namespace {

bool starts_with(const unsigned char* bytes, std::size_t size,
                 const char* signature, std::size_t length) {
  return size >= length && std::memcmp(bytes, signature, length) == 0;
}

}  // namespace

const char* image_format(const unsigned char* bytes, std::size_t size) {
  if (starts_with(bytes, size, "\x89PNG\r\n\x1a\n", 8)) return "PNG";
  if (starts_with(bytes, size, "GIF87a", 6) ||
      starts_with(bytes, size, "GIF89a", 6)) {
    return "GIF";
  }
  if (starts_with(bytes, size, "\xff\xd8\xff", 3)) return "JPEG";
  // "BM" and "P1" to "P6" are also widths that a bitmap file may have
  // (16973, 20529 to 20534): a BMP needs one of the header sizes BMP files
  // have after its file header, a netpbm file white space and then a
  // number, a comment or more white space after its magic.
  if (starts_with(bytes, size, "BM", 2) && size >= 18) {
    const std::uint32_t header_size =
        static_cast<std::uint32_t>(bytes[14]) |
        static_cast<std::uint32_t>(bytes[15]) << 8 |
        static_cast<std::uint32_t>(bytes[16]) << 16 |
        static_cast<std::uint32_t>(bytes[17]) << 24;
    constexpr std::uint32_t kHeaderSizes[] = {12, 40, 52, 56, 64, 108, 124};
    for (std::uint32_t known : kHeaderSizes) {
      if (header_size == known) return "BMP";
    }
    return nullptr;
  }
  const auto is_space = [](unsigned char c) {
    return c != '\0' && std::strchr(" \t\n\r\v\f", c) != nullptr;
  };
  if (size >= 4 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6' &&
      is_space(bytes[2]) &&
      ((bytes[3] >= '0' && bytes[3] <= '9') || bytes[3] == '#' ||
       is_space(bytes[3]))) {
    return "PNM";
  }
  return nullptr;
}

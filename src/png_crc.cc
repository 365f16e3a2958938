// SPDX-License-Identifier: MIT
// Eight bytes at a time through eight tables (slicing-by-8): table k gives
// the CRC of a byte followed by k zero bytes, so that the eight lookups of
// one step are independent of each other. The bytes are read one by one,
// the same on machines of either byte order.
#include "png_crc.h"

#include <array>

namespace {

using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables make_tables() {
  CrcTables tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  for (std::size_t k = 1; k < 8; ++k) {
    for (std::size_t n = 0; n < 256; ++n) {
      const std::uint32_t c = tables[k - 1][n];
      tables[k][n] = (c >> 8) ^ tables[0][c & 0xff];
    }
  }
  return tables;
}

constexpr CrcTables kTables = make_tables();

std::uint32_t little_endian32(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
         std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace

std::uint32_t png_crc32(const unsigned char* bytes, std::size_t size) {
  const auto& t = kTables;
  std::uint32_t c = 0xffffffffu;
  for (; size >= 8; size -= 8, bytes += 8) {
    const std::uint32_t low = c ^ little_endian32(bytes);
    const std::uint32_t high = little_endian32(bytes + 4);
    c = t[7][low & 0xff] ^ t[6][low >> 8 & 0xff] ^ t[5][low >> 16 & 0xff] ^
        t[4][low >> 24] ^ t[3][high & 0xff] ^ t[2][high >> 8 & 0xff] ^
        t[1][high >> 16 & 0xff] ^ t[0][high >> 24];
  }
  for (; size > 0; --size, ++bytes) c = t[0][(c ^ *bytes) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

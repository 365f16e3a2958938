// SPDX-License-Identifier: MIT
// The PNG chunks' CRC against zlib's crc32() on random bytes of every
// length around the eight-byte steps, at every alignment.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "png_crc.h"

namespace {

TEST(PngCrc, AgreesWithZlibOnRandomBytes) {
  std::mt19937 random(3);
  std::vector<unsigned char> bytes(70000);
  for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(random());
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 40; ++n) lengths.push_back(n);
  for (int i = 0; i < 200; ++i) lengths.push_back(random() % 65536);
  lengths.push_back(65536);
  for (const std::size_t length : lengths) {
    for (std::size_t start = 0; start < 8; ++start) {
      const unsigned char* at = bytes.data() + start;
      const auto expected = static_cast<std::uint32_t>(
          crc32(crc32(0, Z_NULL, 0), at, static_cast<uInt>(length)));
      ASSERT_EQ(png_crc32(at, length), expected)
          << length << " bytes from " << start;
    }
  }
}

// A PNG file's own: the IEND chunk's type, whose CRC every PNG ends with.
TEST(PngCrc, GivesTheEndChunksCrc) {
  const unsigned char type[] = {'I', 'E', 'N', 'D'};
  EXPECT_EQ(png_crc32(type, 4), 0xae426082u);
}

}  // namespace

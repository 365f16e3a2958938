// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "bitmap.h"

namespace {

// The record that reading a file holding `bytes` gives. The record is
// shared, so each case also shows what an earlier file leaves behind.
Bitmap read_bytes(const std::string& bytes) {
  static Bitmap bitmap;
  std::FILE* file = std::tmpfile();
  // ASSERT_NE can't be used here: it returns without a value, and this function returns a Bitmap.
  EXPECT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  // C requires repositioning between writing and reading one stream; this also puts the read at
  // byte 0.
  std::rewind(file);
  read_bitmap(file, bitmap);
  EXPECT_EQ(std::ferror(file), 0);
  std::fclose(file);
  return bitmap;
}

// 131 is odd, so any 256 neighbouring bytes hold every value once; seed 7 starts 7, 138, 13.
std::string pattern(std::size_t size, int seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] =
        static_cast<char>((i * 131 + static_cast<std::size_t>(seed)) % 256);
  }
  return bytes;
}

// Sixteen bytes: width and height, high byte first, then twelve times `rest`. Bytes 0x01, 0x40,
// 0x00, 0xa0 mean 320 by 160.
std::string header(unsigned char b0, unsigned char b1, unsigned char b2,
                   unsigned char b3, char rest = '\0') {
  return std::string{static_cast<char>(b0), static_cast<char>(b1),
                     static_cast<char>(b2), static_cast<char>(b3)} +
         std::string(12, rest);
}

struct ReadCase {
  const char* what;
  std::string file;
  unsigned width;
  unsigned height;
  std::string data;  // the data the record must hold
};

// GoogleTest finds this by its name and argument types and prints the case's short name instead of
// its file bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }

class ReadBitmapTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadBitmapTest, FillsWidthHeightSizeAndData) {
  const ReadCase& c = GetParam();
  Bitmap bitmap = read_bytes(c.file);
  EXPECT_EQ(bitmap.width, c.width);
  EXPECT_EQ(bitmap.height, c.height);
  // ASSERT, because the next check reads bitmap.size bytes from the data.
  ASSERT_EQ(bitmap.size, c.data.size());
  EXPECT_EQ(
      std::string(reinterpret_cast<const char*>(bitmap.data), bitmap.size),
      c.data);
}

const std::string kData32k = pattern(kDataLimit, 7);

// A header cut short counts as zeros: 0x12 0x34 0x56 gives height 0x5600. The last case expects
// "more" to be dropped.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadBitmapTest,
    testing::Values(
        ReadCase{"empty", "", 0, 0, ""},
        ReadCase{"three bytes", "\x12\x34\x56", 0x1234, 0x5600, ""},
        ReadCase{"header only", header(0x01, 0x40, 0x00, 0xa0), 320, 160, ""},
        ReadCase{"one data byte", header(0, 8, 0, 8) + "\xab", 8, 8, "\xab"},
        ReadCase{"high header bytes", header(0xff, 0xff, 0x80, 0x00) + "xy",
                 65535, 32768, "xy"},
        ReadCase{"rest of header ignored", header(0, 3, 0, 4, '\xff') + "z", 3,
                 4, "z"},
        ReadCase{"one below the limit",
                 header(1, 0, 1, 0) + kData32k.substr(0, kDataLimit - 1), 256,
                 256, kData32k.substr(0, kDataLimit - 1)},
        ReadCase{"exactly the limit", header(1, 0, 1, 0) + kData32k, 256, 256,
                 kData32k},
        ReadCase{"past the limit", header(1, 0, 1, 0) + kData32k + "more", 256,
                 256, kData32k}),
    [](const testing::TestParamInfo<ReadCase>& info) {
      // GoogleTest takes only letters, digits and underscores in these names, and each must be
      // unique.
      std::string name = info.param.what;
      for (char& c : name)
        if (c == ' ') c = '_';
      return name;
    });

TEST(ReadBitmap, AShortHeaderAfterALongerFileGivesZerosForWhatItLacks) {
  // Fills the shared record with a nonzero width, height and full data, so anything left over
  // would show in the next read.
  read_bytes(header(9, 9, 9, 9) + pattern(kDataLimit, 1));
  Bitmap bitmap = read_bytes("\x01\x02");
  EXPECT_EQ(bitmap.width, 0x0102);
  EXPECT_EQ(bitmap.height, 0);
  EXPECT_EQ(bitmap.size, 0);
}

TEST(ReadBitmap, LeavesAReadErrorOnTheStream) {
  static Bitmap bitmap;
  // On POSIX systems such as Linux a directory opens for reading, but reading from it fails, which
  // gives a real stream error.
  std::FILE* dir = std::fopen(".", "rb");
  ASSERT_NE(dir, nullptr);
  read_bitmap(dir, bitmap);
  EXPECT_NE(std::ferror(dir), 0);
  std::fclose(dir);
}

}  // namespace

// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bitmap.h"
#include "reference_block.h"

namespace {

Bitmap& make_bitmap(unsigned width, unsigned height, const std::string& data) {
  static Bitmap bitmap;
  bitmap.width = static_cast<std::uint16_t>(width);
  bitmap.height = static_cast<std::uint16_t>(height);
  bitmap.size = static_cast<std::uint16_t>(data.size());
  std::memcpy(bitmap.data, data.data(), data.size());
  return bitmap;
}

// Everything that `write` put on a fresh stream.
template <typename Write>
std::string written_text(Write write) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  write(file);
  EXPECT_EQ(std::ferror(file), 0);
  std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
  std::rewind(file);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), file), text.size());
  std::fclose(file);
  return text;
}

std::string block_text(int index, const Bitmap& bitmap) {
  return written_text(
      [&](std::FILE* file) { write_block(file, index, bitmap); });
}

// A file whose header gives `width` and `height`, followed by `data`.
std::string file_bytes(unsigned width, unsigned height,
                       const std::string& data) {
  std::string header(16, '\0');
  header[0] = static_cast<char>(width >> 8);
  header[1] = static_cast<char>(width);
  header[2] = static_cast<char>(height >> 8);
  header[3] = static_cast<char>(height);
  return header + data;
}

std::string bytes_from(int first, int count) {
  std::string data;
  for (int i = 0; i < count; ++i) data += static_cast<char>((first + i) % 256);
  return data;
}

TEST(WriteBlock, NoDataGivesAnEmptyArrayWithItsClosingLine) {
  EXPECT_EQ(block_text(0, make_bitmap(0, 0, "")),
            std::string(kBanner) +
                "#define bitmap00Width  0\n"
                "#define bitmap00Height 0\n"
                "#define bitmap00Size   0\n"
                "\n"
                "BYTE bitmap00[0] =\n"
                "{\n"
                "};\n"
                "\n");
}

TEST(WriteBlock, OneValueStandsAloneOnItsLine) {
  EXPECT_EQ(block_text(0, make_bitmap(1, 1, "\x80")),
            std::string(kBanner) +
                "#define bitmap00Width  1\n"
                "#define bitmap00Height 1\n"
                "#define bitmap00Size   1\n"
                "\n"
                "BYTE bitmap00[1] =\n"
                "{\n"
                "  0x80\n"
                "};\n"
                "\n");
}

TEST(WriteBlock, EightValuesFillOneLineTheLastWithoutComma) {
  EXPECT_EQ(block_text(10, make_bitmap(0x8000, 0xffff, bytes_from(0xf8, 8))),
            std::string(kBanner) +
                "#define bitmap0aWidth  32768\n"
                "#define bitmap0aHeight 65535\n"
                "#define bitmap0aSize   8\n"
                "\n"
                "BYTE bitmap0a[8] =\n"
                "{\n"
                "  0xf8, 0xf9, 0xfa, 0xfb, 0xfc, 0xfd, 0xfe, 0xff\n"
                "};\n"
                "\n");
}

TEST(WriteBlock, NinthValueOpensASecondLine) {
  EXPECT_EQ(block_text(256, make_bitmap(320, 160, bytes_from(0x7f, 9))),
            std::string(kBanner) +
                "#define bitmap100Width  320\n"
                "#define bitmap100Height 160\n"
                "#define bitmap100Size   9\n"
                "\n"
                "BYTE bitmap100[9] =\n"
                "{\n"
                "  0x7f, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, \n"
                "  0x87\n"
                "};\n"
                "\n");
}

TEST(WriteBlock, MatchesTheReferenceAroundLineAndLimitBoundaries) {
  for (int size : {2, 7, 15, 16, 17, 255, 256, 257, kDataLimit - 9,
                   kDataLimit - 8, kDataLimit - 1, kDataLimit}) {
    std::string data = bytes_from(size, size);
    EXPECT_EQ(block_text(size, make_bitmap(size, 3, data)),
              reference_block(size, file_bytes(size, 3, data)))
        << "size " << size;
  }
}

TEST(WriteBlock, AllByteValuesAndLargeIndices) {
  std::string data = bytes_from(0, 256);
  for (int index : {0, 0xff, 0x100, 0xffff, 0x10000, 0x7fffffff}) {
    EXPECT_EQ(block_text(index, make_bitmap(0xffff, 0x8001, data)),
              reference_block(index, file_bytes(0xffff, 0x8001, data)))
        << "index " << index;
  }
}

TEST(WriteBlock, ASmallerBlockAfterALargerOneHoldsOnlyItsOwnBytes) {
  std::string large = bytes_from(1, kDataLimit);
  std::string text = written_text([&](std::FILE* file) {
    write_block(file, 0, make_bitmap(1, 2, large));
    write_block(file, 1, make_bitmap(3, 4, "\x05\x06"));
    write_block(file, 2, make_bitmap(0, 0, ""));
    write_block(file, 3, make_bitmap(7, 8, large.substr(0, 17)));
  });
  EXPECT_EQ(text,
            reference_block(0, file_bytes(1, 2, large)) +
                reference_block(1, file_bytes(3, 4, "\x05\x06")) +
                reference_block(2, file_bytes(0, 0, "")) +
                reference_block(3, file_bytes(7, 8, large.substr(0, 17))));
}

}  // namespace

// SPDX-License-Identifier: MIT
// The writer's text against the slow reference, alone and many blocks in a
// row, and what a failing or interrupted stream leaves behind.
#include <gtest/gtest.h>
#include <stdio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bitmap.h"
#include "bitmap_file.h"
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
  return written_text([&](std::FILE* file) {
    write_block(file, index, bitmap);
    flush_blocks(file);
  });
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
  for (int size :
       {0, 1, 2, 7, 8, 9, 15, 16, 17, 255, 256, 257, kDataLimit - 9,
        kDataLimit - 8, kDataLimit - 7, kDataLimit - 1, kDataLimit}) {
    std::string data = bytes_from(size, size);
    EXPECT_EQ(block_text(size, make_bitmap(size, 3, data)),
              reference_block(size, bitmap_file(size, 3, data)))
        << "size " << size;
  }
}

TEST(WriteBlock, MatchesTheReferenceOnRandomRecords) {
  std::mt19937 random(20261222);
  for (int round = 0; round < 200; ++round) {
    int size = static_cast<int>(random() % (kDataLimit + 1));
    if (round % 4 == 0) size %= 64;
    std::string data(static_cast<std::size_t>(size), '\0');
    for (char& byte : data) byte = static_cast<char>(random());
    unsigned width = random() & 0xffff;
    unsigned height = random() & 0xffff;
    int index = static_cast<int>(random() & 0x7fffffff) >> (random() % 31);
    ASSERT_EQ(block_text(index, make_bitmap(width, height, data)),
              reference_block(index, bitmap_file(width, height, data)))
        << "round " << round << ", size " << size << ", index " << index;
  }
}

TEST(WriteBlock, AllByteValuesAndLargeIndices) {
  std::string data = bytes_from(0, 256);
  for (int index : {0, 0xff, 0x100, 0xffff, 0x10000, 0x7fffffff}) {
    EXPECT_EQ(block_text(index, make_bitmap(0xffff, 0x8001, data)),
              reference_block(index, bitmap_file(0xffff, 0x8001, data)))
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
    flush_blocks(file);
  });
  EXPECT_EQ(text,
            reference_block(0, bitmap_file(1, 2, large)) +
                reference_block(1, bitmap_file(3, 4, "\x05\x06")) +
                reference_block(2, bitmap_file(0, 0, "")) +
                reference_block(3, bitmap_file(7, 8, large.substr(0, 17))));
}

// Records of mixed sizes whose blocks add up to several MiB, so that the
// text crosses the writer's 1 MiB pieces at many different places inside a
// block; `files` holds them, `expected` the reference text of them all.
struct ManyBlocks {
  std::vector<std::string> files;
  std::string expected;
};

ManyBlocks many_blocks(int count) {
  ManyBlocks blocks;
  std::mt19937 random(7);
  for (int i = 0; i < count; ++i) {
    std::size_t size =
        i % 3 == 2 ? random() % 100 : random() % (kDataLimit + 1);
    std::string data(size, '\0');
    for (char& byte : data) byte = static_cast<char>(random());
    blocks.files.push_back(bitmap_file(i, 2 * i, data));
    blocks.expected += reference_block(i, blocks.files.back());
  }
  return blocks;
}

void write_many(std::FILE* file, const ManyBlocks& blocks) {
  for (std::size_t i = 0; i < blocks.files.size(); ++i) {
    const std::string& bytes = blocks.files[i];
    write_block(file, static_cast<int>(i),
                make_bitmap(static_cast<unsigned char>(bytes[1]) +
                                256u * static_cast<unsigned char>(bytes[0]),
                            static_cast<unsigned char>(bytes[3]) +
                                256u * static_cast<unsigned char>(bytes[2]),
                            bytes.substr(16)));
  }
  flush_blocks(file);
}

TEST(WriteBlock, ManyBlocksInARowMatchTheReferenceAcrossEveryPiece) {
  const ManyBlocks blocks = many_blocks(40);
  ASSERT_GT(blocks.expected.size(), std::size_t{2} << 20);
  EXPECT_EQ(written_text([&](std::FILE* file) { write_many(file, blocks); }),
            blocks.expected);
  // The next stream starts afresh, with nothing left over from this one.
  EXPECT_EQ(block_text(5, make_bitmap(1, 1, "\x42")),
            reference_block(5, bitmap_file(1, 1, "\x42")));
}

// fopencookie() is the C library's on Linux; elsewhere (the Windows build of
// these tests) the two tests that use it are left out.
#if defined(__GLIBC__)
// A stream whose writes are counted and fail, or are cut short by a signal,
// as the test asks: see fopencookie(3).
struct Sink {
  std::string received;
  int calls = 0;
  int fail_at = -1;        // this write call fails with EIO
  bool interrupt = false;  // every other call takes half and reports EINTR
};

ssize_t sink_write(void* cookie, const char* bytes, std::size_t size) {
  Sink& sink = *static_cast<Sink*>(cookie);
  int call = sink.calls++;
  if (call == sink.fail_at) {
    errno = EIO;
    return 0;
  }
  if (sink.interrupt && call % 2 == 0) {
    std::size_t half = size / 2;
    sink.received.append(bytes, half);
    errno = EINTR;
    return static_cast<ssize_t>(half);
  }
  sink.received.append(bytes, size);
  return static_cast<ssize_t>(size);
}

std::FILE* open_sink(Sink& sink) {
  cookie_io_functions_t functions{};
  functions.write = sink_write;
  std::FILE* file = fopencookie(&sink, "w", functions);
  // Unbuffered: every byte the writer sends reaches sink_write() at once.
  if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

TEST(WriteBlock, WritesCutShortBySignalsGoOnWithTheRest) {
  const ManyBlocks blocks = many_blocks(40);
  Sink sink;
  sink.interrupt = true;
  std::FILE* file = open_sink(sink);
  ASSERT_NE(file, nullptr);
  write_many(file, blocks);
  EXPECT_EQ(std::ferror(file), 0);
  std::fclose(file);
  EXPECT_GE(sink.calls, 6);  // three sends, each cut in two
  EXPECT_EQ(sink.received, blocks.expected);
}

TEST(WriteBlock, AFailedWriteSetsTheErrorAndNothingFollowsIt) {
  const ManyBlocks blocks = many_blocks(20);
  for (int fail_at : {0, 1}) {
    Sink sink;
    sink.fail_at = fail_at;
    std::FILE* file = open_sink(sink);
    ASSERT_NE(file, nullptr);
    write_many(file, blocks);
    EXPECT_NE(std::ferror(file), 0) << "failing call " << fail_at;
    std::fclose(file);
    // Only what went out before the failure: the first pieces, whole, each
    // at least 1 MiB of whole pages.
    EXPECT_EQ(sink.calls, fail_at + 1);
    std::size_t sent = sink.received.size();
    EXPECT_EQ(sent % 4096, 0u);
    EXPECT_GE(sent, static_cast<std::size_t>(fail_at) << 20);
    EXPECT_EQ(sink.received, blocks.expected.substr(0, sent));
  }
}

#endif  // __GLIBC__

TEST(WriteBlock, AFullDeviceSetsTheError) {
  // The error shows in the block that fills a piece and, for a small run,
  // in flush_blocks() on an unbuffered stream.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  int index = 0;
  while (std::ferror(full) == 0 && index < 40) {
    write_block(full, index, make_bitmap(1, 1, bytes_from(index, kDataLimit)));
    ++index;
  }
  EXPECT_NE(std::ferror(full), 0);
  EXPECT_LT(index, 8);  // 1 MiB holds five full blocks
  flush_blocks(full);
  std::fclose(full);

  full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::setvbuf(full, nullptr, _IONBF, 0);
  write_block(full, 0, make_bitmap(8, 8, bytes_from(0, 8)));
  EXPECT_EQ(std::ferror(full), 0);
  flush_blocks(full);
  EXPECT_NE(std::ferror(full), 0);
  std::fclose(full);
}

}  // namespace

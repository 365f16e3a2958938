// SPDX-License-Identifier: MIT
// The writer's text against the slow reference, alone and many blocks in a
// row, and what a failing output leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bitmap.h"
#include "bitmap_file.h"
#include "output.h"
#include "reference_block.h"

namespace {

// The returned reference names one static record that each call overwrites, so it must be used up
// before the next call. Only the first data.size() bytes are replaced, and older bytes stay behind
// them. The data must fit the record's array, as nothing here checks it.
Bitmap& make_bitmap(unsigned width, unsigned height, const std::string& data) {
  static Bitmap bitmap;
  bitmap.width = static_cast<std::uint16_t>(width);
  bitmap.height = static_cast<std::uint16_t>(height);
  bitmap.size = static_cast<std::uint16_t>(data.size());
  std::memcpy(bitmap.data, data.data(), data.size());
  return bitmap;
}

// A name for an output of these tests, in the system's temporary
// directory, of this process alone (the tests run in parallel); the file is
// removed again by the caller.
std::filesystem::path output_path() {
  // Drawn once per process at the first call. The counter then tells the calls apart, so the first
  // name ends in "-1.inc" and the second in "-2.inc".
  static const std::string process = std::to_string(std::random_device{}());
  static int count = 0;
  return std::filesystem::temp_directory_path() /
         ("vornix-write-block-test-" + process + "-" + std::to_string(++count) +
          ".inc");
}

// The file as text, which the output is.
std::string text_of(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Everything that `write` put into a fresh output.
template <typename Write>
std::string written_text(Write write) {
  // The callback has to call flush_blocks() itself before it returns. The text is read back only
  // after the commit, and the checks are EXPECTs, so the file is removed even when one of them
  // fails.
  const std::filesystem::path path = output_path();
  Output out;
  EXPECT_TRUE(begin_output(out, path.string().c_str()));
  write(out);
  EXPECT_FALSE(output_failed(out));
  EXPECT_EQ(commit_output(out), OutputResult::kReplaced);
  std::string text = text_of(path);
  std::filesystem::remove(path);
  return text;
}

std::string block_text(int index, const Bitmap& bitmap) {
  return written_text([&](Output& out) {
    write_block(out, index, bitmap);
    flush_blocks(out);
  });
}

// Values count up from `first` and wrap after 0xff: bytes_from(0xf8, 9) would end in 0x00.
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
  // As a signed char this byte is negative, so the expected 0x80 also shows that it is printed
  // without sign extension.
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
  // Index 10 becomes "0a", lower-case hex padded to two digits, while width, height and size are
  // decimal. 0x8000 and 0xffff have the top bit set and must come out as 32768 and 65535, not as
  // negative numbers.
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

// A full line that is not the last keeps the comma and a space before its newline. Index 256 is
// 0x100, so the name grows to three digits.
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
    // The size doubles as index, width and first byte value, so these change from case to case
    // too. Size 257, for example, gives bitmap101 with data starting at 0x01.
    EXPECT_EQ(block_text(size, make_bitmap(size, 3, data)),
              reference_block(size, bitmap_file(size, 3, data)))
        << "size " << size;
  }
}

TEST(WriteBlock, MatchesTheReferenceOnRandomRecords) {
  // The fixed seed makes every run test the same 200 records.
  std::mt19937 random(20261222);
  for (int round = 0; round < 200; ++round) {
    int size = static_cast<int>(random() % (kDataLimit + 1));
    // Every fourth round is cut to 0 to 63 bytes, since sizes drawn from the whole range would
    // seldom be that short.
    if (round % 4 == 0) size %= 64;
    std::string data(static_cast<std::size_t>(size), '\0');
    for (char& byte : data) byte = static_cast<char>(random());
    unsigned width = random() & 0xffff;
    unsigned height = random() & 0xffff;
    // A 31-bit number shifted right by 0 to 30 places gives indices of all lengths: 0x7fffffff
    // becomes 0xff after 23 places and 1 after 30. It never turns negative.
    int index = static_cast<int>(random() & 0x7fffffff) >> (random() % 31);
    ASSERT_EQ(block_text(index, make_bitmap(width, height, data)),
              reference_block(index, bitmap_file(width, height, data)))
        << "round " << round << ", size " << size << ", index " << index;
  }
}

TEST(WriteBlock, AllByteValuesAndLargeIndices) {
  std::string data = bytes_from(0, 256);
  // The indices sit where the hex name gains a digit, 0xff to 0x100 and 0xffff to 0x10000, and end
  // at the largest 32-bit int.
  for (int index : {0, 0xff, 0x100, 0xffff, 0x10000, 0x7fffffff}) {
    EXPECT_EQ(block_text(index, make_bitmap(0xffff, 0x8001, data)),
              reference_block(index, bitmap_file(0xffff, 0x8001, data)))
        << "index " << index;
  }
}

TEST(WriteBlock, ASmallerBlockAfterALargerOneHoldsOnlyItsOwnBytes) {
  std::string large = bytes_from(1, kDataLimit);
  std::string text = written_text([&](Output& out) {
    // All four calls share make_bitmap()'s record, so the large block's bytes still lie behind the
    // shorter data. A writer that went past the size would print them. The 17 bytes at the end
    // make two full lines and one single value.
    write_block(out, 0, make_bitmap(1, 2, large));
    write_block(out, 1, make_bitmap(3, 4, "\x05\x06"));
    write_block(out, 2, make_bitmap(0, 0, ""));
    write_block(out, 3, make_bitmap(7, 8, large.substr(0, 17)));
    flush_blocks(out);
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
    // Every third record stays under 100 bytes, and the others may reach the limit, so short and
    // long blocks alternate in the stream.
    std::size_t size =
        i % 3 == 2 ? random() % 100 : random() % (kDataLimit + 1);
    std::string data(size, '\0');
    for (char& byte : data) byte = static_cast<char>(random());
    blocks.files.push_back(bitmap_file(i, 2 * i, data));
    // The reference is built from the stored file itself, in index order, so `expected` is the
    // plain concatenation of the blocks.
    blocks.expected += reference_block(i, blocks.files.back());
  }
  return blocks;
}

void write_many(Output& out, const ManyBlocks& blocks) {
  for (std::size_t i = 0; i < blocks.files.size(); ++i) {
    const std::string& bytes = blocks.files[i];
    // Width and height are read high byte first from bytes 0 to 3, so 0x01 0x40 would give 256 +
    // 64 = 320. The unsigned casts keep bytes from 0x80 up from turning negative. The data starts
    // at byte 16, and a shorter record would make substr() throw.
    write_block(out, static_cast<int>(i),
                make_bitmap(static_cast<unsigned char>(bytes[1]) +
                                256u * static_cast<unsigned char>(bytes[0]),
                            static_cast<unsigned char>(bytes[3]) +
                                256u * static_cast<unsigned char>(bytes[2]),
                            bytes.substr(16)));
  }
  flush_blocks(out);
}

TEST(WriteBlock, ManyBlocksInARowMatchTheReferenceAcrossEveryPiece) {
  const ManyBlocks blocks = many_blocks(40);
  // Guards the test's own input: above 2 MiB the text has to cross a 1 MiB boundary at least
  // twice.
  ASSERT_GT(blocks.expected.size(), std::size_t{2} << 20);
  EXPECT_EQ(written_text([&](Output& out) { write_many(out, blocks); }),
            blocks.expected);
  // The next stream starts afresh, with nothing left over from this one.
  EXPECT_EQ(block_text(5, make_bitmap(1, 1, "\x42")),
            reference_block(5, bitmap_file(1, 1, "\x42")));
}

TEST(WriteBlock, AFailedWriteStopsTheOutputAndKeepsThePreviousFile) {
  // A full device fails the first piece of a large run, and for a small
  // run the write in flush_blocks().
  Output out;
  // Opening this Linux device succeeds, and only writes to it fail, for lack of space.
  ASSERT_TRUE(begin_output(out, "/dev/full"));
  int index = 0;
  // The failure shows only once a piece is written out, so several blocks go in first. The bound
  // of 40 ends the loop if no failure is ever reported.
  while (!output_failed(out) && index < 40) {
    write_block(out, index, make_bitmap(1, 1, bytes_from(index, kDataLimit)));
    ++index;
  }
  EXPECT_TRUE(output_failed(out));
  EXPECT_LT(index, 8);  // 1 MiB holds five full blocks
  // Flushing after the failure must not clear it, as the commit still has to report kFailed.
  flush_blocks(out);
  EXPECT_EQ(commit_output(out), OutputResult::kFailed);

  // The same Output is begun again after its failure, and the check before the flush needs that
  // failure to be gone. Eight values are too little text for a piece, so nothing reaches the
  // device until flush_blocks().
  ASSERT_TRUE(begin_output(out, "/dev/full"));
  write_block(out, 0, make_bitmap(8, 8, bytes_from(0, 8)));
  EXPECT_FALSE(output_failed(out));
  flush_blocks(out);
  EXPECT_TRUE(output_failed(out));
  EXPECT_EQ(commit_output(out), OutputResult::kFailed);

  // The next output starts afresh.
  EXPECT_EQ(block_text(5, make_bitmap(1, 1, "\x42")),
            reference_block(5, bitmap_file(1, 1, "\x42")));
}

TEST(WriteBlock, ARolledBackOutputLeavesThePreviousFile) {
  // The old text goes in through a temporary stream that is closed at the end of its statement, so
  // it is on file before the output begins.
  const std::filesystem::path path = output_path();
  { std::ofstream(path) << "the previous run\n"; }
  const ManyBlocks blocks = many_blocks(20);
  Output out;
  ASSERT_TRUE(begin_output(out, path.string().c_str()));
  write_many(out, blocks);
  // By now all blocks are written and flushed, so the rollback alone, in place of a commit,
  // decides that the old text stays.
  rollback_output(out);
  EXPECT_EQ(text_of(path), "the previous run\n");
  std::filesystem::remove(path);
}

}  // namespace

// SPDX-License-Identifier: MIT
// The encoders against the shipped decoders (include/vornix_*.h) and, for
// LZ4, against Debian's liblz4 as an oracle both ways where it is there
// (VORNIX_LZ4_ORACLE): every layout's pixel data round trips, the streams
// keep LZ4's end rules, and every damaged stream gives the decoders' error
// value without a byte read or written outside the buffers.
#if VORNIX_LZ4_ORACLE
#include <lz4.h>
#include <lz4hc.h>
#endif

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "encode.h"
#include "gtest/gtest.h"
#include "image.h"
#include "layout_table.h"
#include "vornix_lz4.h"
#include "vornix_rle.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Decodes a container with the shipped decoder of its method.
std::size_t unpack(Compression method, const Bytes& container, Bytes& out,
                   std::size_t block) {
  // RLE counts whole blocks, so its decoder needs the block size the container was packed with.
  // The size of `out` is passed as the capacity, so the caller must size it before the call.
  if (method == Compression::kRle) {
    return vornix_rle_unpack(container.data(), container.size(), out.data(),
                             out.size(), block);
  }
  // LZ4 works on bytes, so `block` plays no part here.
  return vornix_lz4_unpack(container.data(), container.size(), out.data(),
                           out.size());
}

// An icon-like image: flat areas, a gradient, a few noisy rows, and
// translucent pixels, so that every layout has runs and literals.
Pixels test_image(int width, int height, std::vector<unsigned char>& rgba) {
  // The fixed seed gives the same noise on each run, so a failure can be repeated.
  std::mt19937 random(7);
  rgba.resize(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      // With a height of 28, rows 0 to 8 are white, rows 9 to 17 are the gradient and rows 18 to
      // 27 are noise.
      if (y < height / 3) {
        p[0] = 255, p[1] = 255, p[2] = 255, p[3] = 255;
      } else if (y < 2 * height / 3) {
        // At a width of 37 the red value reaches 36 * 7 = 252 and does not wrap. Alpha alternates
        // between 90 and 255, so no two neighbours in a row are equal pixels.
        p[0] = static_cast<unsigned char>(x * 7);
        p[1] = static_cast<unsigned char>(y * 5);
        p[2] = 40, p[3] = static_cast<unsigned char>(x % 2 ? 255 : 90);
      } else {
        for (int c = 0; c < 4; ++c) p[c] = static_cast<unsigned char>(random());
      }
    }
  }
  // The result points into `rgba`, so the caller must keep that vector alive and unresized while
  // it uses the pixels.
  return Pixels{width, height, rgba.data()};
}

TEST(Compress, EveryLayoutRoundTripsThroughEachEncoderAndItsDecoder) {
  std::vector<unsigned char> rgba;
  // A width of 37 does not fill whole bytes at 1, 2 or 4 bits per pixel: at 4 bits a row takes
  // 18.5 bytes.
  const Pixels pixels = test_image(37, 28, rgba);
  static Bitmap raw;
  std::size_t count = 0;
  const LayoutRow* rows = layout_rows(count);
  for (std::size_t l = 0; l < count; ++l) {
    // Made anew for each layout, so that the compression settings the inner loop makes do not
    // carry over to the next one.
    ImageOptions options;
    options.layout.id = rows[l].id;
    // The index layouts' palettes take the image's colours so.
    options.median_cut = palette_entries(rows[l]) > 0;
    char message[256] = "";
    ASSERT_TRUE(lay_out_pixels(pixels, options, raw, message, sizeof message))
        << message;
    const std::size_t block = compression_block(options.layout);
    const std::size_t palette = palette_size(options.layout);
    // A palette entry takes four bytes. A block is one pixel's bytes, or a single byte where
    // pixels are smaller than that: 4 bits give 1, 16 bits give 2 and 24 bits give 3.
    EXPECT_EQ(palette, static_cast<std::size_t>(palette_entries(rows[l])) * 4);
    EXPECT_EQ(block, rows[l].bits < 8 ? 1u : rows[l].bits / 8u);
    // The palette leads the bitmap's data and stays uncompressed; the bytes after it are what the
    // encoders get.
    const std::size_t data_size = raw.size - palette;
    for (Compression method : {Compression::kRle, Compression::kLz4}) {
      SCOPED_TRACE(std::string(rows[l].name) + " " + compression_name(method));
      Bytes container;
      ASSERT_TRUE(
          compress(method, raw.data + palette, data_size, block, container));
      // Asserted before the header's bytes are read below, since a shorter container would be read
      // past its end.
      ASSERT_GE(container.size(), kContainerHeaderSize);
      const unsigned char* h = container.data();
      EXPECT_EQ(h[0], static_cast<unsigned>(method));
      EXPECT_EQ(h[1] | h[2] | h[3], 0);
      // Both lengths are little-endian, unlike the width and height of a bitmap file: 300 is
      // stored as 2c 01 00 00. This first one counts the stream without the header, the second the
      // data once unpacked.
      EXPECT_EQ(h[4] | h[5] << 8 | h[6] << 16 | h[7] << 24,
                static_cast<int>(container.size() - kContainerHeaderSize));
      EXPECT_EQ(h[8] | h[9] << 8 | h[10] << 16 | h[11] << 24,
                static_cast<int>(data_size));
      // Exactly the unpacked size, so a decoder that needed spare room would fail here.
      Bytes out(data_size);
      EXPECT_EQ(unpack(method, container, out, block), data_size);
      EXPECT_TRUE(std::equal(out.begin(), out.end(), raw.data + palette));

      // The whole image through lay_out_compressed(), as vornix-image does:
      // the palette as it is, then the container.
      options.compression = method;
      options.compress_always = true;
      // Kept apart from `raw`, which the second method and the expected bytes below still need.
      static Bitmap stored;
      ASSERT_TRUE(
          lay_out_compressed(pixels, options, stored, message, sizeof message))
          << message;
      EXPECT_EQ(stored.width, 37);
      EXPECT_EQ(stored.height, 28);
      Bytes expected(raw.data, raw.data + palette);
      expected.insert(expected.end(), container.begin(), container.end());
      EXPECT_EQ(Bytes(stored.data, stored.data + stored.size), expected);
    }
  }
}

// Inputs whose lengths sit on the encoders' limits: LZ4's twelve-byte end
// rule, RLE's counts of 127, one-byte and three-byte blocks.
struct Input {
  const char* name;
  // Must divide the number of bytes, because compress() refuses other lengths for RLE: 300 + 600
  // bytes in blocks of 2 make 450 blocks.
  std::size_t block;
  Bytes bytes;
};

Bytes repeated(std::size_t count, unsigned char value) {
  // The parentheses matter: braces would ask for a list of two elements instead of `count` copies.
  return Bytes(count, value);
}

Bytes noise(std::size_t count, unsigned seed) {
  // Equal seeds give equal bytes. The "repeated rows" input relies on this: seed 5 used three
  // times makes the same 64 bytes recur.
  std::mt19937 random(seed);
  Bytes bytes(count);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
  return bytes;
}

Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<Input> boundary_inputs() {
  // One RLE control byte counts at most 127 blocks, so 128 needs a second one and 255 leaves a
  // single block after two full runs. In "large" the closing noise repeats the opening noise 90000
  // bytes later, which is further back than LZ4's 16-bit offset reaches.
  std::vector<Input> inputs = {
      {"empty", 1, {}},
      {"one byte", 1, {0x42}},
      {"three-byte block alone", 3, {1, 2, 3}},
      {"run of 127", 1, repeated(127, 9)},
      {"run of 128", 1, repeated(128, 9)},
      {"run of 255", 1, repeated(255, 9)},
      {"literals 127", 1, noise(127, 1)},
      {"literals 128", 1, noise(128, 2)},
      {"runs of two one-byte blocks", 1, {1, 1, 2, 2, 3, 3, 4, 4}},
      {"runs of two three-byte blocks",
       3,
       {1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6}},
      {"noise then a run", 2, joined({noise(300, 3), repeated(600, 0)})},
      {"a run then noise", 4, joined({repeated(1000, 0xff), noise(400, 4)})},
      {"repeated rows", 1, joined({noise(64, 5), noise(64, 5), noise(64, 5)})},
      {"large", 2,
       joined({noise(20000, 6), repeated(70000, 1), noise(20000, 6)})},
  };
  // Every length around LZ4's end rules, of data that matches everywhere.
  for (std::size_t n = 0; n <= 40; ++n)
    inputs.push_back({"zeros around the end rules", 1, repeated(n, 0)});
  return inputs;
}

// The LZ4 rules every decoder relies on: the last sequence holds the last
// five bytes (all when there are fewer than 13) and no match starts in the
// last twelve.
void expect_lz4_end_rules(const Bytes& stream, std::size_t raw_size) {
  // Walks the sequences by their lengths alone, without copying data: `at` is the place in the
  // stream, `out` the number of raw bytes produced so far. Tokens and length bytes are read with
  // at(), which throws if a malformed stream runs out.
  std::size_t at = 0;
  std::size_t out = 0;
  std::size_t last_match_start = 0;
  bool matched = false;
  auto length = [&](std::size_t value) {
    // A nibble of 15 goes on in further bytes, up to and including the first below 255: 15, 255,
    // 10 makes 280, and exactly 15 needs a following 0. The lambda moves `at` past them.
    if (value != 15) return value;
    unsigned byte;
    do {
      byte = stream.at(at++);
      value += byte;
    } while (byte == 255);
    return value;
  };
  for (;;) {
    unsigned token = stream.at(at++);
    std::size_t literals = length(token >> 4);
    at += literals;
    out += literals;
    // A stream that ends right after literals has reached its last sequence, which has no offset
    // or match.
    if (at == stream.size()) {
      EXPECT_GE(literals, raw_size < 5 ? raw_size : 5);
      break;
    }
    // Skips the two-byte offset. Its value is not looked at here; decoding the stream is what
    // tests it.
    at += 2;
    // Taken before the match's length is added, so it is where the match starts in the raw data.
    last_match_start = out;
    matched = true;
    // The low nibble holds the length less 4, the shortest match LZ4 has.
    out += length(token & 15) + 4;
  }
  EXPECT_EQ(out, raw_size);
  if (matched) {
    // Match starts only rise, so checking the last one covers them all. With 13 raw bytes a match
    // may start at 0 but not at 1.
    EXPECT_LT(last_match_start + 12, raw_size);
  }
  if (raw_size < 13) {
    EXPECT_FALSE(matched);
  }
}

TEST(Compress, StreamsAtTheEncodersLimitsDecodeWithBothDecodersAndLiblz4) {
  for (const Input& input : boundary_inputs()) {
    SCOPED_TRACE(std::string(input.name) + ", " +
                 std::to_string(input.bytes.size()) + " bytes");
    const Bytes& raw = input.bytes;
    for (Compression method : {Compression::kRle, Compression::kLz4}) {
      Bytes container;
      ASSERT_TRUE(
          compress(method, raw.data(), raw.size(), input.block, container));
      Bytes out(raw.size());
      EXPECT_EQ(unpack(method, container, out, input.block), raw.size());
      EXPECT_EQ(out, raw);
    }
    Bytes stream;
    // Called directly to get the bare stream: the walk over the sequences and liblz4 know nothing
    // of the container's header.
    encode_lz4(raw.data(), raw.size(), stream);
    expect_lz4_end_rules(stream, raw.size());
#if VORNIX_LZ4_ORACLE
    // The extra byte keeps the buffer from being empty for the empty input, and lets a stream that
    // yields one byte too many show up as a wrong size.
    Bytes out(raw.size() + 1);
    EXPECT_EQ(LZ4_decompress_safe(reinterpret_cast<const char*>(stream.data()),
                                  reinterpret_cast<char*>(out.data()),
                                  static_cast<int>(stream.size()),
                                  static_cast<int>(out.size())),
              static_cast<int>(raw.size()));
    out.resize(raw.size());
    EXPECT_EQ(out, raw);
#endif
  }
}

TEST(Compress, TheLz4DecoderTakesLiblz4sBlocks) {
#if !VORNIX_LZ4_ORACLE
  GTEST_SKIP() << "no liblz4 in this build";
#else
  for (const Input& input : boundary_inputs()) {
    SCOPED_TRACE(input.name);
    const Bytes& raw = input.bytes;
    const int bound = LZ4_compressBound(static_cast<int>(raw.size()));
    // Here 0 stands for the default encoder and 12 for HC at its highest level, so the decoder
    // meets the choices of two different match finders.
    for (int level : {0, 12}) {
      std::vector<char> stream(static_cast<std::size_t>(bound));
      // liblz4's HC encoder takes no null source, even for no bytes.
      const char* source =
          raw.empty() ? "" : reinterpret_cast<const char*>(raw.data());
      int size =
          level == 0
              ? LZ4_compress_default(source, stream.data(),
                                     static_cast<int>(raw.size()), bound)
              : LZ4_compress_HC(source, stream.data(),
                                static_cast<int>(raw.size()), bound, level);
      // liblz4 returns 0 on failure. Empty input still gives a stream of one token byte.
      ASSERT_GT(size, 0);
      Bytes out(raw.size());
      EXPECT_EQ(vornix_lz4_decode(
                    reinterpret_cast<const unsigned char*>(stream.data()),
                    static_cast<std::size_t>(size), out.data(), out.size()),
                raw.size());
      EXPECT_EQ(out, raw);
    }
  }
#endif
}

TEST(Compress, RleStreamsAreTheDocumentedOnes) {
  struct Case {
    std::size_t block;
    Bytes raw;
    Bytes stream;
  };
  // A control byte below 0x80 is a run of that many blocks; above it, the low bits count literal
  // blocks. Two equal one-byte blocks stay literals (7, 7, 1 becomes 0x83, 7, 7, 1), while two
  // equal two-byte blocks become a run. Three 5s in a three-byte block are one block, hence one
  // literal.
  const Case cases[] = {
      {1, {7, 7, 7, 7, 1, 2}, {0x04, 7, 0x82, 1, 2}},
      {1, {7, 7, 7, 1}, {0x03, 7, 0x81, 1}},
      {1, {7, 7, 1}, {0x83, 7, 7, 1}},
      {1, {1, 7, 7, 2}, {0x84, 1, 7, 7, 2}},
      {2, {1, 2, 1, 2, 3, 4}, {0x02, 1, 2, 0x81, 3, 4}},
      {3, {5, 5, 5}, {0x81, 5, 5, 5}},
  };
  for (const Case& c : cases) {
    Bytes stream;
    encode_rle(c.raw.data(), c.raw.size(), c.block, stream);
    EXPECT_EQ(stream, c.stream);
  }
  Bytes run = repeated(300, 3);
  Bytes stream;
  encode_rle(run.data(), run.size(), 1, stream);
  // 300 splits into 127 + 127 + 46. The outer parentheses keep the macro from splitting its
  // argument at the commas inside the braces.
  EXPECT_EQ(stream, (Bytes{127, 3, 127, 3, 46, 3}));
}

TEST(Compress, RefusesBlocksThatDoNotDivideTheData) {
  const Bytes raw = {1, 2, 3, 4, 5};
  // Starts with a byte in it, so that the check below shows a refusal empties the container.
  Bytes container = {9};
  EXPECT_FALSE(
      compress(Compression::kRle, raw.data(), raw.size(), 2, container));
  EXPECT_TRUE(container.empty());
  // LZ4 has no blocks: any length goes.
  EXPECT_TRUE(
      compress(Compression::kLz4, raw.data(), raw.size(), 2, container));
}

// A damaged stream, the capacity given to the decoder, and the decoder.
struct Damage {
  const char* name;
  Compression method;
  std::size_t block;
  Bytes stream;
  // Chosen so that the named damage is the cause: the cut literal length has reached 15 + 255 =
  // 270, still under its 400, whereas the match past the capacity makes 1 + 8 = 9 bytes for 8.
  std::size_t capacity;
};

TEST(Compress, DamagedStreamsGiveTheErrorValueAndStayInTheirBuffers) {
  const Damage cases[] = {
      {"rle: count of 0", Compression::kRle, 1, {0x00, 1}, 8},
      {"rle: literals of 0", Compression::kRle, 1, {0x80}, 8},
      {"rle: literals cut", Compression::kRle, 1, {0x83, 1, 2}, 8},
      {"rle: run without its block", Compression::kRle, 2, {0x05, 1}, 16},
      {"rle: run past the capacity", Compression::kRle, 1, {0x09, 1}, 8},
      {"rle: literals past the capacity",
       Compression::kRle,
       1,
       {0x83, 1, 2, 3},
       2},
      {"rle: block of 0", Compression::kRle, 0, {0x81, 1}, 8},
      {"lz4: empty", Compression::kLz4, 1, {}, 8},
      {"lz4: literals cut", Compression::kLz4, 1, {0x30, 1, 2}, 8},
      {"lz4: literal length cut", Compression::kLz4, 1, {0xf0, 255}, 400},
      {"lz4: offset cut", Compression::kLz4, 1, {0x10, 1, 1}, 8},
      {"lz4: offset 0", Compression::kLz4, 1, {0x10, 1, 0, 0, 0x00}, 8},
      {"lz4: offset before the start",
       Compression::kLz4,
       1,
       {0x10, 1, 2, 0, 0x00},
       8},
      {"lz4: match length cut",
       Compression::kLz4,
       1,
       {0x1f, 1, 1, 0, 255},
       999},
      {"lz4: match past the capacity",
       Compression::kLz4,
       1,
       {0x14, 1, 1, 0, 0x00},
       8},
      {"lz4: literals past the capacity",
       Compression::kLz4,
       1,
       {0x30, 1, 2, 3},
       2},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    // The stream alone in a buffer of its own length, the output between
    // guard bytes.
    Bytes in(c.stream);
    // Laid out as 16 guard bytes, the capacity the decoder is told of, and 16 more guard bytes.
    Bytes out(c.capacity + 32, 0xa5);
    unsigned char* start = out.data() + 16;
    // These streams have no container header, so the decoders are called without the unpack
    // functions.
    std::size_t result =
        c.method == Compression::kRle
            ? vornix_rle_decode(in.data(), in.size(), start, c.capacity,
                                c.block)
            : vornix_lz4_decode(in.data(), in.size(), start, c.capacity);
    EXPECT_EQ(result, static_cast<std::size_t>(-1));
    // The bytes between the guards are not compared, as a decoder may have stored some output
    // before it met the damage.
    for (std::size_t i = 0; i < 16; ++i) {
      EXPECT_EQ(out[i], 0xa5);
      EXPECT_EQ(out[16 + c.capacity + i], 0xa5);
    }
  }
  EXPECT_EQ(VORNIX_RLE_ERROR, static_cast<std::size_t>(-1));
  EXPECT_EQ(VORNIX_LZ4_ERROR, static_cast<std::size_t>(-1));
}

TEST(Compress, ContainersThatDisagreeWithTheirStreamAreRefused) {
  const Bytes raw = joined({noise(100, 8), repeated(200, 4)});
  for (Compression method : {Compression::kRle, Compression::kLz4}) {
    SCOPED_TRACE(compression_name(method));
    Bytes good;
    ASSERT_TRUE(compress(method, raw.data(), raw.size(), 1, good));
    Bytes out(raw.size() + 10);
    auto refused = [&](const Bytes& container, std::size_t capacity) {
      // Sets the size as well as the contents, since unpack() takes the capacity from out.size().
      out.assign(capacity, 0);
      return unpack(method, container, out, 1) == static_cast<std::size_t>(-1);
    };
    // The intact container must be accepted at its exact capacity, or the refusals below would
    // prove nothing.
    EXPECT_FALSE(refused(good, raw.size()));
    Bytes other = good;
    // Puts the other method's number in the header while unpack() still calls the decoder of
    // `method`.
    other[0] = method == Compression::kRle ? 2 : 1;
    EXPECT_TRUE(refused(other, raw.size())) << "another method";
    EXPECT_TRUE(refused(good, raw.size() - 1)) << "raw length over capacity";
    Bytes longer_raw = good;
    // Byte 8 is the lowest of the raw length: 300 is 0x12c, so 0x2c becomes 0x2d and the header
    // says 301. The capacity grows by one too, so that it cannot be the reason for the refusal.
    longer_raw[8] = static_cast<unsigned char>(longer_raw[8] + 1);
    EXPECT_TRUE(refused(longer_raw, raw.size() + 1)) << "raw length too long";
    Bytes shorter_raw = good;
    // The header now says 299 while the stream still yields 300 bytes, which the capacity would
    // allow.
    shorter_raw[8] = static_cast<unsigned char>(shorter_raw[8] - 1);
    EXPECT_TRUE(refused(shorter_raw, raw.size())) << "raw length too short";
    // Cut anywhere, with the lengths as they were or the stream's length
    // made to fit: never the raw data.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
      Bytes cut_container(good.begin(),
                          good.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_TRUE(refused(cut_container, raw.size())) << "cut at " << cut;
      // With the header itself cut there is no complete length field to rewrite.
      if (cut < kContainerHeaderSize) continue;
      std::size_t stream = cut - kContainerHeaderSize;
      for (int i = 0; i < 4; ++i)
        cut_container[4 + i] = static_cast<unsigned char>(stream >> (8 * i));
      // The header's stream length now agrees with the bytes present, so the refusal has to come
      // from the stream ending early or giving fewer than 300 bytes.
      EXPECT_TRUE(refused(cut_container, raw.size())) << "cut at " << cut;
    }
  }
}

}  // namespace

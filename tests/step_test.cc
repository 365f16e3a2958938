// SPDX-License-Identifier: MIT
// The build step's library, case by case: the option grammar, the formats
// that are no bitmap files (and how often a bitmap file is taken for one),
// the plan of pieces, the warning of blank mono images, the block names.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bitmap.h"
#include "bitmap_pieces.h"
#include "block_names.h"
#include "file_formats.h"
#include "image.h"
#include "image_ink.h"
#include "nearest.h"
#include "option_parser.h"
#include "palette.h"

namespace {

// --------------------------------------------------------- option grammar

constexpr OptionForm kSpecs[] = {
    {"-o", true}, {"--format", true}, {"--invert", false}};

// The arguments as the parser sees them, one token each:
// "o:<option>=<value>", "f:<option>", "p:<operand>", "?:<argument>",
// "m:<option>" (missing value), "u:<option>" (unwanted value).
std::string parse(std::vector<std::string> args) {
  // The parser is given an argv as main() gets it, whose first entry is the program's name. No
  // expected string has a token for it.
  args.insert(args.begin(), "program");
  std::vector<char*> argv;
  // argv holds pointers into the strings of args, so args must not change once this loop has run,
  // and must live as long as the cursor.
  argv.reserve(args.size());
  for (std::string& arg : args) argv.push_back(arg.data());
  ArgumentCursor cursor{static_cast<int>(argv.size()), argv.data()};
  std::string tokens;
  for (;;) {
    // arg.option is an index into kSpecs, negative when no known option was matched, hence the
    // test before the name is looked up.
    Argument arg = next_argument(cursor, kSpecs, std::size(kSpecs));
    const std::string name = arg.option >= 0 ? kSpecs[arg.option].name : "";
    switch (arg.kind) {
      case ArgumentKind::kEnd:
        return tokens;
      case ArgumentKind::kOption:
        // A null value means an option given without one, an empty string one given an empty
        // value: "--format=" gives "o:--format= " while "--invert" gives "f:--invert ".
        tokens +=
            arg.value ? "o:" + name + "=" + arg.value + " " : "f:" + name + " ";
        break;
      case ArgumentKind::kOperand:
        tokens += std::string("p:") + arg.value + " ";
        break;
      case ArgumentKind::kUnknown:
        tokens += std::string("?:") + arg.value + " ";
        break;
      case ArgumentKind::kMissingValue:
        tokens += "m:" + name + " ";
        break;
      case ArgumentKind::kUnwantedValue:
        tokens += "u:" + name + " ";
        break;
    }
  }
}

TEST(OptionGrammar, EachFormOfArgument) {
  // The rows pin the edges of the grammar. A value may be empty, may hold another "=", and is
  // taken as it comes even if it looks like an option, as in "--format --invert". Names must match
  // in full, so "--form" is unknown. A lone "-" is an operand, and the first "--" is dropped and
  // makes operands of what follows, a second "--" included.
  const struct {
    std::vector<std::string> args;
    const char* tokens;
  } cases[] = {
      {{"--format", "rgb565", "a.png"}, "o:--format=rgb565 p:a.png "},
      {{"--format=rgb565", "a.png"}, "o:--format=rgb565 p:a.png "},
      {{"--format=", "a"}, "o:--format= p:a "},
      {{"--format=a=b"}, "o:--format=a=b "},
      {{"-o", "", "x"}, "o:-o= p:x "},
      {{"-o=dir"}, "o:-o=dir "},
      {{"--format"}, "m:--format "},
      {{"--invert", "--invert=1"}, "f:--invert u:--invert "},
      {{"--formats=mono", "--form", "-x"}, "?:--formats=mono ?:--form ?:-x "},
      {{"-", "--", "--invert", "--", "-o"}, "p:- p:--invert p:-- p:-o "},
      {{"--format", "--invert"}, "o:--format=--invert "},
      {{}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.args), c.tokens) << testing::PrintToString(c.args);
  }
}

// ---------------------------------------------------------- foreign formats

using Bytes = std::vector<unsigned char>;

// The bytes of a string literal, NULs inside it included.
template <std::size_t N>
Bytes bytes_of(const char (&text)[N]) {
  // N counts the literal's closing NUL, which is left out: "MM\0*" has N = 5 and gives four bytes,
  // the inner NUL among them.
  return Bytes(text, text + N - 1);
}

// Sets the length to exactly `size`, which matters to formats checked against the file's size. The
// fill also completes signatures: "II*" padded with zeros gets the 0 that a TIFF file has as its
// fourth byte.
Bytes with_tail(Bytes head, std::size_t size, unsigned char fill = 0) {
  head.resize(size, fill);
  return head;
}

const char* format_of(const Bytes& bytes) {
  const ForeignFormat* format = foreign_format(bytes.data(), bytes.size());
  return format ? format->name : "none";
}

TEST(ForeignFormats, EachFormatByItsSignature) {
  // An 18-byte header for an uncompressed image of 8 by 8 pixels at 24 bits, then its 8 * 8 * 3 =
  // 192 bytes of pixels.
  Bytes tga_v2 = with_tail(
      {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 24, 0}, 18 + 192);
  // The footer of a version 2 TGA file is 26 bytes: two 4-byte offsets, zero here, 17 characters
  // of signature and a closing NUL. The NUL is pushed on its own below, since appending a literal
  // stops before it.
  const std::string footer = std::string(8, '\0') + "TRUEVISION-XFILE.";
  tga_v2.insert(tga_v2.end(), footer.begin(), footer.end());
  tga_v2.push_back(0);
  Bytes pcx = with_tail({0x0a, 5, 1, 1, 0, 0, 0, 0, 7, 0, 7, 0}, 128);
  // Byte 65 is the number of colour planes and byte 66 the low byte of the line length. The window
  // runs from 0 to 7, and 8 pixels of 1 bit take 1 byte a line.
  pcx[65] = 1;
  pcx[66] = 1;
  // Sizes follow from the headers where a format fixes them. The RIFF length 0x2e is 46, the 54
  // bytes less the first 8. The TGA with a colour map has 18 bytes of header, 2 entries of 3 bytes
  // and 8 * 8 indices. The run-length TGA has no size that its header could give. An ICO width or
  // height of 0 is legal and means 256, and in a cursor the two fields after the reserved byte are
  // the hot spot.
  const struct {
    Bytes bytes;
    const char* format;
  } cases[] = {
      {with_tail(bytes_of("II*"), 40), "TIFF"},
      {with_tail(bytes_of("MM\0*"), 40), "TIFF"},
      {with_tail(bytes_of("II+\0"), 40), "TIFF"},
      {with_tail(bytes_of("RIFF\x2e\0\0\0WEBPVP8L"), 54), "WebP"},
      {with_tail(bytes_of("RIFF\x2e\0\0\0WEBPVP8 "), 54), "WebP"},
      {with_tail({0, 0, 1, 0, 1, 0, 8, 8, 2, 0, 1, 0, 1, 0}, 134), "ICO"},
      {with_tail({0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 32, 0}, 134), "ICO"},
      {with_tail({0, 0, 2, 0, 1, 0, 32, 32, 0, 0, 4, 0, 4, 0}, 134), "ICO"},
      {bytes_of("P7\nWIDTH 8\nHEIGHT 8\nDEPTH 1\nMAXVAL 1\nENDHDR\n"), "PAM"},
      {pcx, "PCX"},
      {tga_v2, "TGA"},
      {with_tail({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 24, 0},
                 18 + 192),
       "TGA"},
      {with_tail({0, 1, 1, 0, 0, 2, 0, 24, 0, 0, 0, 0, 8, 0, 8, 0, 8, 0},
                 18 + 6 + 64),
       "TGA"},
      {with_tail({0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 32, 8}, 40),
       "TGA"},
      {bytes_of("/* XPM */\nstatic char *icon[] = {\n\"8 8 2 1\",\n"), "XPM"},
      {bytes_of("#define icon_width 8\n#define icon_height 8\n"), "XBM"},
      {bytes_of("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"), "SVG"},
      {bytes_of("\xef\xbb\xbf<?xml version=\"1.0\"?>\n<!-- x -->\n<svg/>"),
       "SVG"},
      {bytes_of("<?xml version=\"1.0\"?>\n<icons/>\n"), "XML text"},
      {bytes_of("<!-- Generator: an editor -->\n<svg width=\"8\"/>"), "SVG"},
      {bytes_of("<!-- a comment -->\n<icons/>"), "XML text"},
      {bytes_of("  \n// BITMAP DEFINITION\n"), "C text"},
      {bytes_of("#include \"bitmap.inc\"\n"), "C text"},
      {bytes_of("static const unsigned char c\xc5\x93ur[] = {0};\n"), "C text"},
  };
  for (const auto& c : cases) {
    // Compares the characters of the two names; comparing the pointers would depend on whether
    // equal literals share storage.
    EXPECT_STREQ(format_of(c.bytes), c.format)
        << testing::PrintToString(c.bytes);
  }
}

TEST(ForeignFormats, NearMissesAreBitmapFiles) {
  // Each changes one thing of a signature above, as a bitmap file's header
  // could.
  Bytes tga_short = with_tail(
      {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 24, 0}, 18 + 191);
  // The same header as the PCX file that is recognised, except that byte 66 stays 0.
  Bytes pcx_window = with_tail({0x0a, 5, 1, 1, 0, 0, 0, 0, 7, 0, 7, 0}, 128);
  pcx_window[65] = 1;  // a line length of 0
  // The expected answer is "none" for each row. The TGA at 18 + 191 bytes lacks one byte of its 8
  // * 8 * 3 pixels, and the text rows fail on a control character, on a byte that is not UTF-8 or
  // on a cut-off keyword. Sixteen zero bytes and an empty file are covered as well.
  const Bytes cases[] = {
      with_tail(bytes_of("II*"), 3),
      with_tail(bytes_of("II\x2a\x01"), 40),
      with_tail(bytes_of("RIFF\x2e\0\0\0WAVEfmt "), 54),
      with_tail({0, 0, 1, 0}, 40),                                 // no images
      with_tail({0, 0, 1, 0, 1, 0, 8, 8, 2, 0, 1, 0, 3, 0}, 134),  // 3 bits
      with_tail({0, 0, 1, 0, 1, 0, 8, 8, 2, 1, 1, 0, 1, 0}, 134),  // reserved
      bytes_of("P7x"),
      pcx_window,
      tga_short,
      with_tail({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 24, 0},
                400),  // width 0
      with_tail({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 23, 0},
                400),  // depth
      with_tail({0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 24, 0},
                400),  // map
      bytes_of("//\n\x01 a control character"),
      bytes_of("// \xff is no UTF-8"),
      bytes_of("#defin"),
      bytes_of("<html>"),
      Bytes(16, 0),
      Bytes(),
  };
  for (const Bytes& bytes : cases) {
    EXPECT_STREQ(format_of(bytes), "none") << testing::PrintToString(bytes);
  }
}

// Bitmap files as users have them: the width and height big-endian, twelve
// zero bytes, any data; and headers of random bytes. None may be refused
// as another format, by this table or by the image signatures. The figures
// are printed.
TEST(ForeignFormats, BitmapFilesAreNotTakenForOthers) {
  // The fixed seed gives the same files in every run, so a failure can be repeated.
  std::mt19937 random(20270102);
  constexpr int kFiles = 200000;
  Bytes file;
  // Both passes draw from the one generator, so changing the first pass also changes the random
  // headers of the second.
  for (bool realistic : {true, false}) {
    int taken = 0;
    for (int i = 0; i < kFiles; ++i) {
      const std::size_t size = kHeaderSize + random() % 300;
      file.resize(size);
      for (unsigned char& byte : file)
        byte = static_cast<unsigned char>(random());
      // Clears bytes 4 to 15 and leaves the random width and height in bytes 0 to 3. The file must
      // have at least 16 bytes here, which its size of kHeaderSize or more has to ensure.
      if (realistic) std::memset(file.data() + 4, 0, 12);
      const ForeignFormat* format = foreign_format(file.data(), file.size());
      // A file counts once even if both tables claim it. The image signatures are asked only when
      // the foreign formats do not match.
      if (format != nullptr ||
          image_format(file.data(), file.size()) != nullptr) {
        ++taken;
        // One realistic file taken for another format is a failure, shown with its bytes. Random
        // headers are only counted, and up to 200000 / 10000 = 20 of them may match.
        if (realistic) {
          ADD_FAILURE() << (format ? format->name : "an image") << ": "
                        << testing::PrintToString(file);
        }
      }
    }
    std::printf("%s headers: %d of %d files taken for another format\n",
                realistic ? "width, height and zeros" : "random", taken,
                kFiles);
    // Random headers hit a 4-byte signature about once in 2^32 files.
    EXPECT_LE(taken, realistic ? 0 : kFiles / 10000);
  }
}

// ----------------------------------------------------------- plan of pieces

TEST(PlanPieces, ByBitmapsOrByData) {
  using Sizes = std::vector<std::size_t>;
  using Starts = std::vector<std::size_t>;
  // The starts hold one entry more than there are pieces: piece i has the bitmaps from starts[i]
  // up to, not including, starts[i + 1], and the last entry is the number of bitmaps. Five bitmaps
  // at 2 a piece give {0, 2, 4, 5}. Asking for 5 pieces adds empty ones at the end. Asking for 2
  // by bitmap count gives an empty plan, as 3 are needed, whereas by data size the bitmaps are put
  // into the pieces there are.
  const struct {
    Sizes sizes;
    std::size_t piece_size, piece_bytes, pieces;
    Starts starts;
  } cases[] = {
      {{1, 1, 1, 1, 1}, 2, 0, 0, {0, 2, 4, 5}},
      {{1, 1, 1, 1, 1}, 2, 0, 5, {0, 2, 4, 5, 5, 5}},
      {{1, 1, 1, 1, 1}, 2, 0, 2, {}},  // 3 pieces needed
      {{}, 2, 0, 0, {0, 0}},
      // 300 images of 32761 data bytes, 256 KiB a piece: 38 pieces of 8.
      {Sizes(300, 32761), 0, 262144, 0, {}},
      {{100, 100, 100, 100}, 0, 200, 4, {0, 2, 4, 4, 4}},
      {{100, 100, 100, 100}, 0, 200, 0, {0, 2, 4}},
      {{100, 100, 100, 100}, 0, 200, 1, {0, 4}},
      {{100, 100, 100, 100},
       0,
       1,
       0,
       {0, 1, 2, 3, 4}},  // no more than the bitmaps
      {{10, 10, 10}, 0, 1000, 3, {0, 3, 3, 3}},
      {{0, 0, 0}, 0, 1, 2, {0, 3, 3}},
      {{1, 100, 1}, 0, 51, 3, {0, 1, 3, 3}},  // 2 pieces of data
      {{1, 100, 1}, 0, 34, 3, {0, 1, 2, 3}},
      {{}, 0, 100, 2, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    Starts starts = plan_pieces(c.sizes, c.piece_size, c.piece_bytes, c.pieces);
    // The long row is known by its 300 sizes, and its empty starts are not an expected result. 300
    // * 32761 = 9828300 bytes at 262144 a piece need 38 pieces, about 7.9 bitmaps each, so 7 to 9
    // are accepted.
    if (c.sizes.size() == 300) {
      // Must stop the test on a mismatch, since the loop below reads entries up to starts[38].
      ASSERT_EQ(starts.size(), 39u);
      for (std::size_t piece = 0; piece < 38; ++piece) {
        EXPECT_LE(starts[piece + 1] - starts[piece], 9u) << piece;
        EXPECT_GE(starts[piece + 1] - starts[piece], 7u) << piece;
      }
      EXPECT_EQ(starts.back(), 300u);
      continue;
    }
    EXPECT_EQ(starts, c.starts)
        << testing::PrintToString(c.sizes) << " " << c.piece_size << " "
        << c.piece_bytes << " " << c.pieces;
  }
}

// ------------------------------------------------------------ blank images

TEST(MonoInk, WarnsOfNoInkAndOfOnlyInk) {
  // At width 3 only the top three bits of a kMono byte are pixels, so 0xe0 is all ink although its
  // lower bits are 0, and 0xc0 leaves one pixel blank. kMonoLsb counts from the low bit, giving
  // 0x07. In kMonoPages a byte is a column of eight rows, so 2 by 9 pixels take two pages, and the
  // final 0x00 leaves the ninth row's second pixel blank. Inverting swaps the two warnings. Grey,
  // alpha and empty images get none.
  const struct {
    LayoutId layout;
    unsigned width, height;
    std::vector<unsigned char> data;
    bool invert;
    const char* starts;  // of the warning, or "" for none
  } cases[] = {
      {LayoutId::kMono, 3, 2, {0x00, 0x00}, false, "no pixel is ink"},
      {LayoutId::kMono, 3, 2, {0xe0, 0xe0}, false, "every pixel is ink"},
      {LayoutId::kMono, 3, 2, {0xe0, 0xc0}, false, ""},
      {LayoutId::kMono, 3, 2, {0x00, 0x00}, true, "every pixel is ink"},
      {LayoutId::kMono, 3, 2, {0xe0, 0xe0}, true, "no pixel is ink"},
      {LayoutId::kMonoLsb, 3, 1, {0x07}, false, "every pixel is ink"},
      {LayoutId::kMonoLsb, 3, 1, {0x03}, false, ""},
      {LayoutId::kMonoPages, 2, 3, {0x07, 0x07}, false, "every pixel is ink"},
      {LayoutId::kMonoPages, 2, 3, {0x07, 0x03}, false, ""},
      {LayoutId::kMonoPages, 2, 9, {0xff, 0xff, 0x01, 0x00}, false, ""},
      {LayoutId::kGray8, 2, 1, {0, 0}, false, ""},
      {LayoutId::kAlpha1, 3, 1, {0x00}, false, ""},
      {LayoutId::kMono, 0, 0, {}, false, ""},
  };
  // Every row uses this one object, so bytes past the size may be left from an earlier row. Width,
  // height and size must therefore be set anew each time.
  static Bitmap bitmap;
  for (const auto& c : cases) {
    bitmap.width = static_cast<std::uint16_t>(c.width);
    bitmap.height = static_cast<std::uint16_t>(c.height);
    bitmap.size = static_cast<std::uint16_t>(c.data.size());
    // An empty vector may return a null pointer, which memcpy must not be given even for 0 bytes.
    if (!c.data.empty()) std::memcpy(bitmap.data, c.data.data(), c.data.size());
    ImageOptions options;
    options.layout.id = c.layout;
    options.invert = c.invert;
    const char* warning = mono_ink_warning(bitmap, options);
    std::string got = warning ? warning : "";
    EXPECT_EQ(got.substr(0, std::strlen(c.starts)), c.starts)
        << layout_name(Layout{c.layout}) << " "
        << testing::PrintToString(c.data);
    // An empty expected start matches any text in the check above, so this one is needed to catch
    // a warning where none is due, and a missing one.
    EXPECT_EQ(got.empty(), *c.starts == '\0') << got;
  }
}

// -------------------------------------------------------------- block names

TEST(BlockNames, HexIndexAndTheMacrosOfEveryIndex) {
  // The index is written in lowercase hexadecimal with at least two digits and grows past them
  // when needed: 10 gives 0a and 256 gives 100.
  const struct {
    std::size_t index;
    const char* name;
  } names[] = {{0, "bitmap00"},
               {10, "bitmap0a"},
               {255, "bitmapff"},
               {256, "bitmap100"},
               {0x7fffffff, "bitmap7fffffff"}};
  for (const auto& c : names) EXPECT_EQ(block_name(c.index), c.name);
  // A macro name must match from its first to its last character, with two or more lowercase hex
  // digits and a capitalised suffix. One digit, an uppercase digit, a missing suffix, or a letter
  // before or after the name makes it an ordinary name.
  const struct {
    const char* name;
    bool macro;
  } macros[] = {{"bitmap00Width", true},  {"bitmap0aHeight", true},
                {"bitmap1fSize", true},   {"bitmap100Width", true},
                {"bitmap0Width", false},  {"bitmap0AWidth", false},
                {"bitmap0gWidth", false}, {"bitmap00", false},
                {"bitmap00width", false}, {"bitmap00Widths", false},
                {"Xbitmap00Width", false}};
  for (const auto& c : macros)
    EXPECT_EQ(is_block_macro(c.name), c.macro) << c.name;
}

// ------------------------------------------------ nearest palette entry

// The rule as the manual gives it: least squared RGBA distance, the lower
// index on ties.
int nearest_by_distance(const Palette& palette, long long r, long long g,
                        long long b, long long a) {
  int best = 0;
  // Negative until the first entry has been measured, which no sum of squares can be. The sums
  // need 64 bits: a channel of 1 << 22 squares to about 2^44.
  long long best_distance = -1;
  for (int i = 0; i < palette.count; ++i) {
    const long long dr = r - palette.channels[0][i];
    const long long dg = g - palette.channels[1][i];
    const long long db = b - palette.channels[2][i];
    const long long da = a - palette.channels[3][i];
    const long long distance = dr * dr + dg * dg + db * db + da * da;
    // The strict comparison keeps the earlier entry on a tie, which is the rule's lower index.
    if (best_distance < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

// Takes entries as 0xAARRGGBB and fills the packed entries and the separate channels alike, so
// that a search and the reference see the same colours. There must be no more entries than the
// palette's arrays hold; the tests use up to 256.
Palette make_palette(const std::vector<std::uint32_t>& entries) {
  Palette palette{};
  palette.count = static_cast<int>(entries.size());
  for (int i = 0; i < palette.count; ++i) {
    palette.entries[i] = entries[static_cast<std::size_t>(i)];
    // Puts the channels in the order red, green, blue, alpha, the order in which
    // nearest_by_distance reads them: 0xff102030 gives 0x10, 0x20, 0x30, 0xff.
    const int shifts[4] = {16, 8, 0, 24};
    for (int c = 0; c < 4; ++c) {
      palette.channels[c][i] =
          static_cast<int>(palette.entries[i] >> shifts[c] & 0xff);
    }
  }
  return palette;
}

// The quick search gives the rule's entry for colours inside the cube, far
// outside it as error diffusion leaves them, on exact ties, with entries
// that are not opaque, with palettes whose size is no multiple of the
// search's groups, and for transparent colours.
TEST(NearestEntry, TheKeySearchFollowsTheDistanceRule) {
  std::mt19937 random(7);
  std::vector<std::uint32_t> many;
  many.reserve(256);
  for (int i = 0; i < 256; ++i)
    many.push_back(0xff000000u | (random() & 0xffffff));
  const std::vector<std::vector<std::uint32_t>> palettes = {
      {0xff808080u},
      // Two entries alike, and a colour midway between two others.
      {0xff000000u, 0xff102030u, 0xff102030u, 0xff204060u},
      {0xff000000u, 0xffffffffu, 0xffff0000u, 0xff00ff00u, 0xff0000ffu,
       0xffffff00u, 0xff00ffffu, 0xffff00ffu, 0xff808080u},
      // Entries of a palette file with alpha.
      {0x00000000u, 0x80ff0000u, 0xffff0000u, 0x40ffffffu, 0xff00ff00u},
      many,
  };
  // The first colour equals entries 1 and 2 of the second palette, so 1 must win. The next lies
  // midway between 0xff000000 and 0xff102030, at 64 + 256 + 576 = 896 from both, so 0 must win.
  // With the alpha palette, the transparent {200, 10, 10, 0} is 19609 from entry 1 and 40200 from
  // entry 0, so alpha has to count like the other channels.
  const std::vector<std::array<int, 4>> fixed = {
      {0x10, 0x20, 0x30, 255},
      {0x08, 0x10, 0x18, 255},
      {0, 0, 0, 255},
      {255, 255, 255, 255},
      {-300, 128, 900, 255},
      {40000, -40000, 5, 255},
      {1 << 22, -(1 << 22), 0, 255},
      {0, 0, 0, 0},
      {200, 10, 10, 0},
      {-1, -1, -1, 255},
  };
  for (std::size_t p = 0; p < palettes.size(); ++p) {
    const Palette palette = make_palette(palettes[p]);
    NearestKeys keys;
    // The keys are built once for each palette and must be ready before the first search with
    // them.
    start_nearest_keys(palette, keys);
    std::vector<std::array<int, 4>> colours = fixed;
    colours.reserve(fixed.size() + 2000);
    for (int i = 0; i < 2000; ++i) {
      // Channels run from -600 to 899. The remainder is made an int before 600 is taken away, as
      // the unsigned value would wrap. Braced values are evaluated left to right, so the colours
      // do not depend on the compiler.
      colours.push_back({static_cast<int>(random() % 1500) - 600,
                         static_cast<int>(random() % 1500) - 600,
                         static_cast<int>(random() % 1500) - 600, 255});
    }
    for (const auto& c : colours) {
      EXPECT_EQ(nearest_key_entry(keys, c[0], c[1], c[2], c[3]),
                nearest_by_distance(palette, c[0], c[1], c[2], c[3]))
          << "palette " << p << ", colour " << c[0] << " " << c[1] << " "
          << c[2] << " " << c[3];
    }
  }
}

// Every near search this processor runs, on random palettes of every size
// an index layout has and of sizes no multiple of the search's groups, with
// colours anywhere in its range, its corners, and entries alike.
TEST(NearestEntry, EveryNearSearchFollowsTheDistanceRule) {
  std::mt19937 random(11);
  // The + 1 makes kNearHigh itself possible, so both ends of the range can be drawn.
  const auto channel = [&] {
    return kNearLow + static_cast<int>(random() % (kNearHigh - kNearLow + 1));
  };
  // Gives -300 to 499, the cube of 0 to 255 with a margin on either side.
  const auto near_cube = [&] { return static_cast<int>(random() % 800) - 300; };
  for (const int size : {1, 2, 3, 4, 5, 7, 16, 17, 100, 256}) {
    for (int round = 0; round < 4; ++round) {
      std::vector<std::uint32_t> entries;
      // In round 0 the factors 0 to 3 give at most 3 * 0x554433 = 0xffcc99, which does not carry
      // into the alpha byte. Only four colours are possible, so palettes of more than four entries
      // must repeat some. The later rounds draw alpha at random too.
      for (int i = 0; i < size; ++i) {
        // Round 0 opaque entries of a few levels, so that many tie.
        const std::uint32_t colour =
            round == 0 ? 0xff000000u | (random() % 4 * 0x554433u)
                       : static_cast<std::uint32_t>(random());
        entries.push_back(colour);
      }
      const Palette palette = make_palette(entries);
      // Built once for each palette and shared by every search below, so the searches differ only
      // in how they read it.
      NearTable table;
      start_near_table(palette, table);
      std::vector<std::array<int, 4>> colours;
      // Green mirrors red within the range: red at kNearLow puts green at kNearHigh, and the other
      // way round. This gives 4 * 3 = 12 colours, some at the extremes where a search with narrow
      // arithmetic would overflow first.
      for (const int r : {kNearLow, 0, 255, kNearHigh}) {
        for (const int a : {0, 127, 255})
          colours.push_back({r, kNearHigh - r + kNearLow, r, a});
      }
      // Anywhere in the range, and around the cube, where most ties are.
      for (int i = 0; i < 3000; ++i) {
        colours.push_back({channel(), channel(), channel(),
                           static_cast<int>(random() % 256)});
        colours.push_back({near_cube(), near_cube(), near_cube(),
                           static_cast<int>(random() % 256)});
      }
      for (const NamedNearSearch& search : near_searches()) {
        for (const auto& c : colours) {
          // Stops at the first wrong answer, since one fault could otherwise be reported for
          // thousands of colours. The message names the search, the palette size, the round and
          // the colour, enough to find the case again with the fixed seed.
          ASSERT_EQ(search.search(table, c[0], c[1], c[2], c[3]),
                    nearest_by_distance(palette, c[0], c[1], c[2], c[3]))
              << search.name << ", " << size << " entries, round " << round
              << ", colour " << c[0] << " " << c[1] << " " << c[2] << " "
              << c[3];
        }
      }
    }
  }
}

}  // namespace
